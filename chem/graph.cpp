/*
 * Keeps an undirected graph without loops as a lower-triangular adjacency matrix: row i has i
 * slots, and the edge between vertices i and j sits in row max(i, j) at slot min(i, j). FVertices
 * holds the vertices, and each vertex finds its index through its family pointer back to that
 * list. fEdges lists every edge once, while the matrix rows are where the edges are finally
 * deleted. Removing a vertex drops its row and column, so every later vertex moves down by one
 * index in both the list and the matrix.
 */
#include "chem/graph.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace zt {

// ---- vertices ---------------------------------------------------------------------------------

int TVertexObj::getV() const { return family ? family->LastIndexOf(this) : -1; }

// The base kind refuses to copy. TGraph::getCopy copies every vertex this way, so only graphs
// whose vertex kinds override this can be copied.
std::unique_ptr<TVertexObj> TVertexObj::getCopy() const {
  throw EAbstractError("Abstract Error: this kind of vertex cannot be copied");
}

// ---- TMatrix ----------------------------------------------------------------------------------

TMatrix::~TMatrix() {
  // Each edge sits in exactly one slot, so deleting the contents of every row frees each edge
  // once; empty slots are null.
  while (!rows_.empty()) {
    std::unique_ptr<TEdgesObj> row = std::move(rows_.back());
    rows_.pop_back();
    for (TEdgeObj* e : row->List()) delete e;
  }
}

TEdgesObj& TMatrix::Items(int i) const {
  if (i < 0 || i >= Count()) throw EListError(i);
  return *rows_[i];
}

void TMatrix::increment() {
  auto row = std::make_unique<TEdgesObj>();
  // The new vertex gets one null slot per earlier vertex, which keeps row n at length n.
  for (int i = 0; i < Count(); ++i) row->Add(nullptr);
  rows_.push_back(std::move(row));
}

std::unique_ptr<TEdgesObj> TMatrix::deleteRow(int index) {
  if (index < 0 || index >= Count()) throw EListError(index);
  std::unique_ptr<TEdgesObj> row = std::move(rows_[index]);
  rows_.erase(rows_.begin() + index);
  return row;
}

void TMatrix::deleteColumn(int index) {
  // Only rows after the removed index are long enough to hold that slot. With four vertices,
  // removing 1 shortens the old rows 2 and 3 from 2 and 3 slots to 1 and 2, matching their new
  // indices.
  for (auto& row : rows_)
    if (index >= 0 && index < row->Count()) row->Delete(index);
}

// ---- TChecked ---------------------------------------------------------------------------------

bool TChecked::GetItems(int i) const {
  if (i < 0 || i >= Count()) throw EListError(i);
  return items_[i];
}

void TChecked::SetItems(int i, bool value) {
  if (i < 0 || i >= Count()) throw EListError(i);
  items_[i] = value;
}

// ---- TGraph -----------------------------------------------------------------------------------

TGraph::~TGraph() {
  // The family pointer is cleared before each vertex is deleted.
  for (TVertexObj* v : FVertices.List()) {
    v->family = nullptr;
    delete v;
  }
  FVertices.Clear();
  fEdges.Clear();
  // FAdjacencyMatrix frees the edges when it goes.
}

int TGraph::PositionOf(const TVertexObj* v) const {
  // Rejects null, a vertex of another graph and a detached vertex alike.
  if (!v || v->family != &FVertices) throw EListError(-1);
  const int k = v->getV();
  if (k < 0) throw EListError(-1);
  return k;
}

TEdgeObj* TGraph::SlotEdge(int i, int j) const {
  if (i == j) throw EListError(i);  // no loops
  return FAdjacencyMatrix.Items(std::max(i, j)).Items(std::min(i, j));
}

void TGraph::SetSlotEdge(int i, int j, TEdgeObj* edge) {
  if (i == j) throw EListError(i);
  FAdjacencyMatrix.Items(std::max(i, j)).setItems(std::min(i, j), edge);
}

void TGraph::addVertexObj(std::unique_ptr<TVertexObj> vertex) {
  if (!vertex) throw EListError(-1);
  FAdjacencyMatrix.increment();
  vertex->family = &FVertices;
  FVertices.Add(vertex.release());
}

TEdgeObj* TGraph::addEdge(TVertexObj* v1, TVertexObj* v2) {
  return setEdge(v1, v2, std::make_unique<TEdgeObj>(v1, v2));
}

TEdgeObj* TGraph::setEdge(TVertexObj* v1, TVertexObj* v2, std::unique_ptr<TEdgeObj> edge) {
  const int i = PositionOf(v1), j = PositionOf(v2);
  TEdgeObj* old = SlotEdge(i, j);
  TEdgeObj* e = edge.release();
  // Passing the edge that already fills the slot changes nothing.
  if (old == e) return e;
  if (!old) {
    fEdges.Add(e);
  } else {
    // The pair had an edge: the new one takes its place everywhere, so the edge list keeps
    // every edge once and nothing is left unowned.
    fEdges.setItems(fEdges.IndexOf(old), e);
    delete old;
  }
  SetSlotEdge(i, j, e);
  return e;
}

TEdgeObj* TGraph::GetEdge(const TVertexObj* v1, const TVertexObj* v2) const {
  return SlotEdge(PositionOf(v1), PositionOf(v2));
}

std::unique_ptr<TEdgeObj> TGraph::deleteEdge(const TVertexObj* v1, const TVertexObj* v2) {
  const int i = PositionOf(v1), j = PositionOf(v2);
  TEdgeObj* e = SlotEdge(i, j);
  // There is no edge between the pair; the edge returned otherwise passes to the caller.
  if (!e) throw EListError(-1);
  fEdges.Remove(e);
  SetSlotEdge(i, j, nullptr);
  return std::unique_ptr<TEdgeObj>(e);
}

std::unique_ptr<TVertexObj> TGraph::RemoveVertexAt(int k) {
  // Every edge at vertex k: its own row, then position k of the later rows.
  const int n = FVertices.Count();
  for (int j = 0; j < n; ++j) {
    if (j == k) continue;
    if (TEdgeObj* e = SlotEdge(k, j)) {
      fEdges.Remove(e);
      SetSlotEdge(k, j, nullptr);
      delete e;
    }
  }
  // The row and column go after the edges are freed, while k still indexes them; the later
  // vertices then move down by one, matching FVertices.Delete.
  FAdjacencyMatrix.deleteRow(k);
  FAdjacencyMatrix.deleteColumn(k);
  std::unique_ptr<TVertexObj> v(FVertices.Items(k));
  FVertices.Delete(k);
  v->family = nullptr;
  return v;
}

std::vector<std::unique_ptr<TVertexObj>> TGraph::deleteVertex(TVertexObj* v) {
  std::vector<std::unique_ptr<TVertexObj>> removed;
  removed.push_back(RemoveVertexAt(PositionOf(v)));
  // Each pass restarts from index 0 and removes the first vertex of degree 0, including vertices
  // that were already isolated before the call. For a path a-b-c, deleting b returns b, then a,
  // then c.
  for (;;) {
    int lonely = -1;
    for (int k = 0; k < FVertices.Count() && lonely < 0; ++k)
      if (getDegree(FVertices.Items(k)) == 0) lonely = k;
    if (lonely < 0) break;
    removed.push_back(RemoveVertexAt(lonely));
  }
  return removed;
}

int TGraph::getDegree(const TVertexObj* v) const {
  const int k = PositionOf(v);
  int d = 0;
  // Row k holds the edges to lower-numbered vertices, and slot k of the later rows holds those to
  // higher-numbered ones.
  const TEdgesObj& row = FAdjacencyMatrix.Items(k);
  for (int j = 0; j < row.Count(); ++j)
    if (row.Items(j)) ++d;
  for (int i = k + 1; i < FAdjacencyMatrix.Count(); ++i)
    if (FAdjacencyMatrix.Items(i).Items(k)) ++d;
  return d;
}

std::unique_ptr<TVerticesObj> TGraph::GetAdjacentVertices(const TVertexObj* vertex) const {
  const int k = PositionOf(vertex);
  auto list = std::make_unique<TVerticesObj>();
  const TEdgesObj& row = FAdjacencyMatrix.Items(k);
  for (int j = 0; j < row.Count(); ++j)
    if (row.Items(j)) list->Add(FVertices.Items(j));
  for (int i = k + 1; i < FAdjacencyMatrix.Count(); ++i)
    if (FAdjacencyMatrix.Items(i).Items(k)) list->Add(FVertices.Items(i));
  return list;
}

std::unique_ptr<TGraph> TGraph::getCopy() const {
  auto copy = std::make_unique<TGraph>();
  // Vertices are copied in order, so vertex k of the copy stands for vertex k here.
  for (TVertexObj* v : FVertices.List()) copy->addVertex(v->getCopy());

  // Where each edge sits in the matrix.
  std::unordered_map<const TEdgeObj*, std::pair<int, int>> slots;
  for (int i = 0; i < FAdjacencyMatrix.Count(); ++i) {
    const TEdgesObj& row = FAdjacencyMatrix.Items(i);
    for (int j = 0; j < row.Count(); ++j)
      if (row.Items(j)) slots[row.Items(j)] = {i, j};
  }
  // An endpoint that does not belong to this graph becomes null in the copy.
  auto copyOf = [&](const TVertexObj* v) -> TVertexObj* {
    const int k = v && v->family == &FVertices ? v->getV() : -1;
    return k >= 0 ? copy->FVertices.Items(k) : nullptr;
  };
  for (TEdgeObj* e : fEdges.List()) {
    auto it = slots.find(e);
    if (it == slots.end()) continue;  // cannot happen: every listed edge has its entry
    std::unique_ptr<TEdgeObj> ec = e->getCopy();
    ec->v1 = copyOf(e->v1);
    ec->v2 = copyOf(e->v2);
    // Inserting at the same slot, in the order of fEdges, gives the copy the same matrix and edge
    // list.
    copy->setEdge(copy->FVertices.Items(it->second.first), copy->FVertices.Items(it->second.second), std::move(ec));
  }
  return copy;
}

std::unique_ptr<TVerticesObj> TGraph::Divide(const TVertexObj* v1, const TVertexObj* v2) const {
  // Returns the vertices on v2's side once v1 is cut off, v2 included and v1 left out; null when
  // v1 and v2 are the same vertex, or when v2's side reaches v1 other than directly from v2.
  const int forbidden = PositionOf(v1), first = PositionOf(v2);
  if (forbidden == first) return nullptr;
  const int n = FVertices.Count();
  TChecked visited;
  for (int i = 0; i < n; ++i) visited.Add(false);

  // Depth-first walk from v2, kept on an explicit stack so that long chains cannot exhaust the
  // call stack.  v1 may be seen only as the neighbour of v2 itself; seen from anywhere else it
  // closes a ring.
  std::vector<int> stack{first};
  visited.SetItems(first, true);
  while (!stack.empty()) {
    const int k = stack.back();
    stack.pop_back();
    for (int j = 0; j < n; ++j) {
      // SlotEdge throws on equal indices, so k itself is skipped first.
      if (j == k || !SlotEdge(k, j)) continue;
      if (j == forbidden) {
        // In the ring a-b-c-a, Divide(a, b) skips a when it is seen from b, but reaching a from c
        // returns null. In the chain a-b-c-d, Divide(b, c) returns {c, d}.
        if (k == first) continue;
        return nullptr;
      }
      if (visited.GetItems(j)) continue;
      visited.SetItems(j, true);
      stack.push_back(j);
    }
  }
  auto side = std::make_unique<TVerticesObj>();
  for (int i = 0; i < n; ++i)
    if (visited.GetItems(i)) side->Add(FVertices.Items(i));
  return side;
}

}  // namespace zt
