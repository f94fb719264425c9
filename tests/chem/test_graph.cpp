/*
 * Tests TGraph. The graph owns its vertices and edges and keeps a lower-triangular adjacency
 * matrix: row k has one cell for each earlier vertex, and each edge sits once at [later][earlier].
 * Named and Bond are minimal vertex and edge types that can copy themselves, so whole-graph
 * copying can be checked. The tests cover adding, replacing and deleting edges, vertex deletion
 * and the removal of vertices left without edges, degree and neighbour order, deep copy, and
 * Divide.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chem/graph.h"
#include "core/errors.h"

using namespace zt;

namespace {

// A vertex carrying a one-letter name. getCopy must be overridden, because copying a graph of
// plain TVertexObj throws EAbstractError.
struct Named : TVertexObj {
  explicit Named(std::string n) : name(std::move(n)) {}
  std::string name;
  std::unique_ptr<TVertexObj> getCopy() const override { return std::make_unique<Named>(name); }
};

// An edge with a bond order. Its copy carries only the order; the copy test checks that copied
// edges end on vertices of the new graph.
struct Bond : TEdgeObj {
  int order = 1;
  std::unique_ptr<TEdgeObj> getCopy() const override {
    auto b = std::make_unique<Bond>();
    b->order = order;
    return b;
  }
};

// Concatenates the names in list order; the static_cast assumes every vertex in the list is a
// Named.
std::string Names(const TVerticesObj& list) {
  std::string s;
  for (TVertexObj* v : list.List()) s += static_cast<Named*>(v)->name;
  return s;
}

// Builds a chain: "abc" gives vertices a, b, c and the edges a-b then b-c, so edges().Items(0) is
// a-b.
struct Path {
  TGraph g;
  std::vector<Named*> v;
  explicit Path(const std::string& names) {
    for (char c : names) v.push_back(g.addVertex(std::make_unique<Named>(std::string(1, c))));
    for (size_t i = 1; i < v.size(); ++i) g.addEdge(v[i - 1], v[i]);
  }
};

}  // namespace

// Row k of the matrix has k cells, so three vertices use 0+1+2 cells and there is no diagonal
// cell.
TEST(Graph, AdjacencyMatrixIsLowerTriangular) {
  TGraph g;
  auto* a = g.addVertex(std::make_unique<Named>("a"));
  auto* b = g.addVertex(std::make_unique<Named>("b"));
  auto* c = g.addVertex(std::make_unique<Named>("c"));
  ASSERT_EQ(g.AdjacencyMatrix().Count(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(g.AdjacencyMatrix().Items(k).Count(), k);
  EXPECT_EQ(c->getV(), 2);
  EXPECT_EQ(a->family, &g.Vertices());

  // The edge sits in row 2, column 0 whatever the argument order, and lookup works either way
  // round, but v1 and v2 keep the order given.
  TEdgeObj* e = g.addEdge(c, a);
  EXPECT_EQ(g.AdjacencyMatrix().Items(2).Items(0), e);
  EXPECT_EQ(g.GetEdge(a, c), e);
  EXPECT_EQ(g.GetEdge(c, a), e);
  EXPECT_EQ(e->v1, c);
  EXPECT_EQ(e->v2, a);
  EXPECT_EQ(g.GetEdge(a, b), nullptr);
  EXPECT_EQ(g.edgesCount(), 1);
  EXPECT_EQ(g.getDegree(a), 1);
  EXPECT_EQ(g.getDegree(b), 0);

  // No loops, no strangers.
  Named stranger("x");
  // A loop would need a diagonal cell, which the matrix lacks. The stranger has position -1
  // because no graph holds it.
  EXPECT_THROW(g.addEdge(a, a), EListError);
  EXPECT_THROW(g.addEdge(a, &stranger), EListError);
  EXPECT_THROW(g.GetEdge(nullptr, a), EListError);
  EXPECT_EQ(stranger.getV(), -1);
  // Deleting an edge that is not there is a list index error; a deleted edge is handed back.
  EXPECT_THROW(g.deleteEdge(a, b), EListError);
  // deleteEdge hands ownership of the removed edge back to the caller.
  std::unique_ptr<TEdgeObj> gone = g.deleteEdge(a, c);
  EXPECT_EQ(gone.get(), e);
  EXPECT_EQ(g.GetEdge(a, c), nullptr);
  EXPECT_EQ(g.edgesCount(), 0);
}

// setEdge on a pair that already has an edge puts the new edge at the old one's index in edges().
// The edge count and b's degree are unchanged, and it returns the new edge.
TEST(Graph, SetEdgeOnAPairThatHasOneReplacesIt) {
  Path p("abc");
  auto bond = std::make_unique<Bond>();
  bond->order = 2;
  Bond* raw = bond.get();
  EXPECT_EQ(p.g.setEdge(p.v[1], p.v[0], std::move(bond)), raw);
  EXPECT_EQ(p.g.GetEdge(p.v[0], p.v[1]), raw);
  ASSERT_EQ(p.g.edgesCount(), 2);
  EXPECT_EQ(p.g.edges().Items(0), raw);  // in the old edge's place
  EXPECT_EQ(p.g.getDegree(p.v[1]), 2);
}

// Deleting b leaves a with no edge, so a goes too and is returned after b. The removed vertices
// have no family. The rest move up: c becomes position 0, and the matrix shrinks to two rows
// holding c-d at [1][0].
TEST(Graph, DeletingAVertexCascadesOverVerticesLeftAlone) {
  Path p("abcd");
  TEdgeObj* cd = p.g.GetEdge(p.v[2], p.v[3]);
  auto removed = p.g.deleteVertex(p.v[1]);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(static_cast<Named*>(removed[0].get())->name, "b");
  EXPECT_EQ(static_cast<Named*>(removed[1].get())->name, "a");
  EXPECT_EQ(removed[0]->family, nullptr);
  EXPECT_EQ(Names(p.g.Vertices()), "cd");
  EXPECT_EQ(p.g.edgesCount(), 1);
  EXPECT_EQ(p.g.GetEdge(p.v[2], p.v[3]), cd);
  EXPECT_EQ(p.g.AdjacencyMatrix().Count(), 2);
  EXPECT_EQ(p.g.AdjacencyMatrix().Items(1).Items(0), cd);
  EXPECT_EQ(p.v[2]->getV(), 0);

  // Isolated vertices all go with the first deletion.
  TGraph g;
  auto* x = g.addVertex(std::make_unique<Named>("x"));
  g.addVertex(std::make_unique<Named>("y"));
  g.addVertex(std::make_unique<Named>("z"));
  // All three vertices are edgeless, so deleting x also removes y and z, and the whole graph
  // empties.
  EXPECT_EQ(g.deleteVertex(x).size(), 3u);
  EXPECT_EQ(g.VerticesCount(), 0);
  EXPECT_EQ(g.AdjacencyMatrix().Count(), 0);
}

// Neighbours come back in vertex position order, not in the order the edges were added (c-e, a-c,
// c-d, b-c), which is why the result is "abde".
TEST(Graph, DegreeAndNeighboursInPositionOrder) {
  TGraph g;
  std::vector<Named*> v;
  for (const char* n : {"a", "b", "c", "d", "e"}) v.push_back(g.addVertex(std::make_unique<Named>(n)));
  g.addEdge(v[2], v[4]);
  g.addEdge(v[0], v[2]);
  g.addEdge(v[2], v[3]);
  g.addEdge(v[1], v[2]);
  EXPECT_EQ(g.getDegree(v[2]), 4);
  EXPECT_EQ(Names(*g.GetAdjacentVertices(v[2])), "abde");
  EXPECT_EQ(Names(*g.GetAdjacentVertices(v[4])), "c");

  TGraph one;
  auto* lone = one.addVertex(std::make_unique<Named>("a"));
  EXPECT_EQ(one.getDegree(lone), 0);
  // A lone vertex gives an empty list, not a null pointer.
  EXPECT_EQ(one.GetAdjacentVertices(lone)->Count(), 0);
}

TEST(Graph, CopyNeedsAVertexCopyOperation) {
  TGraph plain;
  auto* a = plain.addVertex(std::make_unique<TVertexObj>());
  auto* b = plain.addVertex(std::make_unique<TVertexObj>());
  plain.addEdge(a, b);
  EXPECT_THROW(plain.getCopy(), EAbstractError);

  Path p("abcd");
  auto bond = std::make_unique<Bond>();
  bond->order = 3;
  // The new edge's endpoints are set here, before it is handed to setEdge.
  bond->v1 = p.v[3];
  bond->v2 = p.v[0];
  // Since d and a had no edge, this adds a fourth edge at the end of edges().
  p.g.setEdge(p.v[3], p.v[0], std::move(bond));  // close a ring with a triple bond
  auto copy = p.g.getCopy();
  ASSERT_EQ(copy->VerticesCount(), 4);
  EXPECT_EQ(Names(copy->Vertices()), "abcd");
  ASSERT_EQ(copy->edgesCount(), 4);
  for (int i = 0; i < 4; ++i) {
    // Each copied vertex is a new object at the same position, and its family is the copy's own
    // vertex list.
    EXPECT_NE(copy->Vertices().Items(i), p.g.Vertices().Items(i));
    EXPECT_EQ(copy->Vertices().Items(i)->family, &copy->Vertices());
  }
  for (int k = 0; k < 4; ++k) {
    const TEdgeObj* e = copy->edges().Items(k);
    const TEdgeObj* o = p.g.edges().Items(k);
    EXPECT_NE(e, o);
    // Endpoints are compared by position because the objects themselves differ.
    EXPECT_EQ(e->v1->getV(), o->v1->getV());
    EXPECT_EQ(e->v2->getV(), o->v2->getV());
    EXPECT_EQ(e->v1->family, &copy->Vertices());
  }
  auto* ring = dynamic_cast<Bond*>(copy->GetEdge(copy->Vertices().Items(0), copy->Vertices().Items(3)));
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->order, 3);
  EXPECT_EQ(copy->GetEdge(copy->Vertices().Items(0), copy->Vertices().Items(2)), nullptr);
}

// Divide(u, v) returns the vertices on v's side of the edge u-v, in position order, when removing
// that edge splits the graph. It returns nullptr when u equals v or when the edge lies on a cycle.
TEST(Graph, DivideSplitsATreeAtAnEdge) {
  // a-b-c-d with a branch c-e.
  Path p("abcd");
  auto* e = p.g.addVertex(std::make_unique<Named>("e"));
  p.g.addEdge(p.v[2], e);
  auto side = p.g.Divide(p.v[1], p.v[2]);
  ASSERT_TRUE(side);
  EXPECT_EQ(Names(*side), "cde");
  EXPECT_EQ(Names(*p.g.Divide(p.v[2], p.v[1])), "ab");
  EXPECT_EQ(Names(*p.g.Divide(p.v[2], e)), "e");
  EXPECT_EQ(p.g.Divide(p.v[1], p.v[1]), nullptr);

  // Close the ring b-c-d-b: the edge b-c no longer splits the molecule, a-b still does.
  p.g.addEdge(p.v[3], p.v[1]);
  EXPECT_EQ(p.g.Divide(p.v[1], p.v[2]), nullptr);
  EXPECT_EQ(p.g.Divide(p.v[2], p.v[1]), nullptr);
  EXPECT_EQ(Names(*p.g.Divide(p.v[1], p.v[0])), "a");
  // Removing a-b cuts b's side off from a, so b, c, d and e come back in position order.
  EXPECT_EQ(Names(*p.g.Divide(p.v[0], p.v[1])), "bcde");
}
