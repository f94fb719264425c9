// A small undirected graph of vertex and edge objects.  A molecule is such a graph of atoms
// joined by bonds.
//
// Vertices are identified by their position in the graph's vertex list.  Edges are held both in
// a flat list (in order of creation) and in a lower-triangular adjacency matrix: row k has k
// entries, and the edge between vertices i != j sits in row max(i, j) at position min(i, j), so
// the edge of a pair is found in constant time once the positions are known.
//
// Ownership: the graph owns its vertices and, through the rows of the adjacency matrix, its
// edges.  The vertex and edge lists handed out by the graph never own anything.
#pragma once

#include <memory>
#include <vector>

#include "core/errors.h"

namespace zt {

class TVerticesObj;

class TVertexObj {
 public:
  TVertexObj() = default;
  TVertexObj(const TVertexObj&) = delete;
  TVertexObj& operator=(const TVertexObj&) = delete;
  virtual ~TVertexObj() = default;

  // The vertex list it belongs to (set by TGraph::addVertex, cleared when it leaves the graph).
  TVerticesObj* family = nullptr;

  // Its position in `family`: the last one when it occurs twice, -1 when absent or homeless.
  int getV() const;
  int GetVertexNumber() const { return getV(); }

  // A new vertex of the same class with the same data and no family.  Every vertex class that
  // is to be copied supplies its own; the base raises EAbstractError.
  virtual std::unique_ptr<TVertexObj> getCopy() const;
};

class TEdgeObj {
 public:
  TEdgeObj() = default;
  TEdgeObj(TVertexObj* a, TVertexObj* b) : v1(a), v2(b) {}
  TEdgeObj(const TEdgeObj&) = delete;
  TEdgeObj& operator=(const TEdgeObj&) = delete;
  virtual ~TEdgeObj() = default;

  TVertexObj* v1 = nullptr;  // the two ends (not owned)
  TVertexObj* v2 = nullptr;

  // A new edge of the same class with no ends.
  virtual std::unique_ptr<TEdgeObj> getCopy() const { return std::make_unique<TEdgeObj>(); }
};

// A list of pointers that does not own them (0-based; bad indices raise EListError).
template <class T>
class TMyList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  T* Items(int i) const {
    Check(i);
    return items_[i];
  }
  T* getItems(int i) const { return Items(i); }
  void setItems(int i, T* item) {
    Check(i);
    items_[i] = item;
  }
  int Add(T* item) {
    items_.push_back(item);
    return Count() - 1;
  }
  void Insert(int i, T* item) {
    if (i < 0 || i > Count()) throw EListError(i);
    items_.insert(items_.begin() + i, item);
  }
  void Delete(int i) {
    Check(i);
    items_.erase(items_.begin() + i);
  }
  int IndexOf(const T* item) const {
    for (int i = 0; i < Count(); ++i)
      if (items_[i] == item) return i;
    return -1;
  }
  int LastIndexOf(const T* item) const {
    for (int i = Count() - 1; i >= 0; --i)
      if (items_[i] == item) return i;
    return -1;
  }
  // Removes the first occurrence; returns the index it had, -1 when absent.
  int Remove(const T* item) {
    const int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
  }
  void Clear() { items_.clear(); }
  const std::vector<T*>& List() const { return items_; }

 protected:
  void Check(int i) const {
    if (i < 0 || i >= Count()) throw EListError(i);
  }
  std::vector<T*> items_;
};

class TVerticesObj : public TMyList<TVertexObj> {};
class TEdgesObj : public TMyList<TEdgeObj> {};

// Rows of an adjacency matrix.  The matrix owns the edges its rows hold.
class TMatrix {
 public:
  TMatrix() = default;
  TMatrix(const TMatrix&) = delete;
  TMatrix& operator=(const TMatrix&) = delete;
  // Frees the rows from the last to the first, each with the edges it holds.
  virtual ~TMatrix();

  int Count() const { return static_cast<int>(rows_.size()); }
  TEdgesObj& Items(int i) const;
  // Appends a row with as many empty entries as there are rows before it.
  void increment();
  // Removes row `index` and hands it back; the edges still in it belong to the caller.
  std::unique_ptr<TEdgesObj> deleteRow(int index);
  // Removes entry `index` from every row that has one (the rows after row `index`); an edge
  // still held there belongs to the caller, so callers clear the column first.
  void deleteColumn(int index);

 private:
  std::vector<std::unique_ptr<TEdgesObj>> rows_;
};

class TAdjacencyMatrix : public TMatrix {};

// A list of Boolean flags (marks of a graph walk).
class TChecked {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  int Add(bool item) {
    items_.push_back(item);
    return Count() - 1;
  }
  bool GetItems(int i) const;
  void SetItems(int i, bool value);

 private:
  std::vector<bool> items_;
};

class TGraph {
 public:
  TGraph() = default;
  TGraph(const TGraph&) = delete;
  TGraph& operator=(const TGraph&) = delete;
  // Frees the vertices, then the edges (with the matrix rows).
  virtual ~TGraph();

  const TVerticesObj& Vertices() const { return FVertices; }
  const TEdgesObj& edges() const { return fEdges; }
  const TAdjacencyMatrix& AdjacencyMatrix() const { return FAdjacencyMatrix; }
  int VerticesCount() const { return FVertices.Count(); }
  int edgesCount() const { return fEdges.Count(); }
  int getVerticesCount() const { return VerticesCount(); }
  int getEdgesCount() const { return edgesCount(); }

  // Appends the vertex (the graph owns it from now on) and grows the matrix by one row.
  template <class T>
  T* addVertex(std::unique_ptr<T> vertex) {
    T* v = vertex.get();
    addVertexObj(std::unique_ptr<TVertexObj>(vertex.release()));
    return v;
  }
  // A new plain edge between two different vertices of the graph (see setEdge).
  TEdgeObj* addEdge(TVertexObj* v1, TVertexObj* v2);
  // Puts `edge` between v1 and v2.  A new pair appends it to the edge list; a pair that has an
  // edge already gets `edge` in its place, in the matrix and in the edge list, and the old edge
  // is freed.  Raises EListError when v1 = v2 or either is not a vertex of this graph.
  TEdgeObj* setEdge(TVertexObj* v1, TVertexObj* v2, std::unique_ptr<TEdgeObj> edge);
  // The edge of the pair; nullptr when none.  v1 and v2 are different vertices of the graph.
  TEdgeObj* GetEdge(const TVertexObj* v1, const TVertexObj* v2) const;
  // Removes the pair's edge and hands it back; EListError when the pair has none.
  std::unique_ptr<TEdgeObj> deleteEdge(const TVertexObj* v1, const TVertexObj* v2);
  // Removes v with its edges, then, one after the other, every remaining vertex left without
  // any edge.  The removed vertices are handed back, v first.
  std::vector<std::unique_ptr<TVertexObj>> deleteVertex(TVertexObj* v);
  // The number of edges at v.
  int getDegree(const TVertexObj* v) const;
  // A new list of the vertices joined to `vertex`, in increasing position.
  std::unique_ptr<TVerticesObj> GetAdjacentVertices(const TVertexObj* vertex) const;
  // A deep copy: each vertex by its getCopy (EAbstractError when its class has none), each edge
  // by its getCopy in edge-list order, with the same adjacency pattern.
  std::unique_ptr<TGraph> getCopy() const;
  // The vertices on v2's side of the edge v1-v2: those reachable from v2 without passing
  // through v1, in vertex order (v2 included).  nullptr when v1 = v2, or when v1 can be reached
  // from v2 along another way (the edge lies in a ring, so the graph does not fall apart).
  std::unique_ptr<TVerticesObj> Divide(const TVertexObj* v1, const TVertexObj* v2) const;

 protected:
  // Position of a vertex of this graph; EListError for anything else.
  int PositionOf(const TVertexObj* v) const;

 private:
  void addVertexObj(std::unique_ptr<TVertexObj> vertex);
  TEdgeObj* SlotEdge(int i, int j) const;
  void SetSlotEdge(int i, int j, TEdgeObj* edge);
  std::unique_ptr<TVertexObj> RemoveVertexAt(int k);

  TAdjacencyMatrix FAdjacencyMatrix;
  TVerticesObj FVertices;
  TEdgesObj fEdges;
};

}  // namespace zt
