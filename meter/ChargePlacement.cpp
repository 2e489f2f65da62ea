#include "meter/ChargePlacement.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/CFG.h"

#include <algorithm>

using namespace llvm;

namespace kel::meter {

DenseMap<const BasicBlock*, unsigned> point_index(ArrayRef<ChargePoint> points) {
  DenseMap<const BasicBlock*, unsigned> index;
  for (unsigned i = 0; i < points.size(); ++i)
    index[points[i].before->getParent()] = i;
  return index;
}

void drop_empty_points(SmallVectorImpl<ChargePoint>& points) {
  points.erase(
      std::remove_if(points.begin(), points.end(),
                     [](const ChargePoint& p) { return p.charge == 0 && p.constant == 0; }),
      points.end());
}

namespace {

bool ends_in_plain_branch(const BasicBlock* block) {
  const Instruction* end = block->getTerminator();
  return isa<BranchInst>(end) || isa<SwitchInst>(end);
}

// Every path from the successors of `from` reaches `to` through at most 32 blocks that end in
// plain branches and hold no site, without coming back to `from`.
bool leads_only_to(BasicBlock* from, BasicBlock* to, const DenseSet<const BasicBlock*>& observing) {
  constexpr unsigned kRegionLimit = 32;
  SmallPtrSet<BasicBlock*, 16> seen;
  SmallVector<BasicBlock*, 16> work(succ_begin(from), succ_end(from));
  while (!work.empty()) {
    BasicBlock* block = work.pop_back_val();
    if (block == to || !seen.insert(block).second) continue;
    if (block == from || observing.contains(block) || seen.size() > kRegionLimit) return false;
    if (!ends_in_plain_branch(block)) return false;
    work.append(succ_begin(block), succ_end(block));
  }
  return true;
}

} // namespace

// A block J that runs exactly once each time an earlier block H runs, with nothing that flushes
// from the start of H to the start of J, can have its figures added at the start of H: every
// site sees the same sums. That holds when H is J's (transitive) immediate dominator in the same
// loop, H holds no site, and every path from H leads through branches without sites to J, never
// back to H. Blocks are taken in dominator-tree order, so chains fold into one add.
void merge_control_equivalent(SmallVectorImpl<ChargePoint>& points, const Sites& sites,
                              FunctionAnalyses& analyses) {
  const DenseSet<const BasicBlock*> observing = sites.blocks();
  const DenseMap<const BasicBlock*, unsigned> index = point_index(points);
  LoopInfo& loops = analyses.loops();

  DenseMap<const BasicBlock*, BasicBlock*> host;
  for (DomTreeNode* node : depth_first(analyses.dominators().getRootNode())) {
    BasicBlock* block = node->getBlock();
    auto own = index.find(block);
    if (own == index.end() || node->getIDom() == nullptr) continue;
    BasicBlock* parent = node->getIDom()->getBlock();
    BasicBlock* into = host.lookup(parent);
    if (into == nullptr) into = parent;
    auto target = index.find(into);
    if (target == index.end() || observing.contains(into)) continue;
    if (loops.getLoopFor(into) != loops.getLoopFor(block)) continue;
    if (!ends_in_plain_branch(into) || !leads_only_to(into, block, observing)) continue;
    ChargePoint& merged = points[target->second];
    merged.charge += points[own->second].charge;
    merged.constant ^= points[own->second].constant;
    points[own->second].charge = 0;
    points[own->second].constant = 0;
    host[block] = into;
  }
  drop_empty_points(points);
}

namespace {

// Give every block X a potential p(X) and let a block S, entered from P, add c(S) + p(S) - p(P)
// in place of its own figures c(S) (at function entry p(P) is 0). Along any path the additions
// telescope: after the prologue of X the pending values differ from the per-block sums by
// exactly p(X) (a flush sets both to 0 in a block of potential 0), so with p = 0 on every block
// that holds a site, and on every block that ends in anything but a plain branch or switch,
// every site sees the per-block sums, however negative the pending values may run in between.
// (The signature works alike, with XOR for both + and -.) An amount is placed in S itself, so
// all predecessors of S must share one potential: they form one class below. A critical edge
// out of a conditional branch is a node of its own, split only if its amount is not zero, so
// that a loop exit does not tie the loop's blocks into one class. The potentials make the
// amounts of the most frequent nodes zero: a maximum spanning forest over the classes, one link
// per node weighted by its frequency, the observing classes tied to a root of potential 0.
class EdgePotentials {
public:
  EdgePotentials(Function& f, ArrayRef<ChargePoint> points, FunctionAnalyses& analyses);
  void build_forest(const Sites& sites);
  void spread_potentials();
  // The points that carry the amounts; false when a block that must carry one has no place for
  // it (the function is then left as it was).
  bool place(SmallVectorImpl<ChargePoint>& points, FunctionAnalyses& analyses);

private:
  struct Node {
    BasicBlock* block;      // the block, or the source of the edge
    unsigned successor = 0; // for an edge: its successor index in the source's terminator
    bool is_edge = false;
    std::uint64_t charge = 0, constant = 0, frequency = 0;
    SmallVector<unsigned, 4> predecessors;
  };
  // A link of the forest fixes p(to) from p(from): p(to) = p(from) - charge, alike for the
  // signature with xor.
  struct Link {
    unsigned from, to;
    std::uint64_t charge, constant;
  };

  unsigned find(unsigned x) {
    while (leader_[x] != x)
      x = leader_[x] = leader_[leader_[x]];
    return x;
  }
  void add_edge_nodes(BasicBlock* from, unsigned index, FunctionAnalyses& analyses);
  void build_classes();
  unsigned entered_from(const Node& node) const {
    return node.predecessors.empty() ? root_ : class_of_[node.predecessors.front()];
  }
  void join(const Link& link);

  SmallVector<Node, 64> nodes_;
  DenseMap<const BasicBlock*, unsigned> block_node_;
  unsigned block_count_ = 0;
  unsigned root_ = 0;
  SmallVector<unsigned, 64> leader_;
  SmallVector<unsigned, 64> class_of_;
  SmallVector<Link, 64> tree_;
  SmallVector<std::uint64_t, 64> fuel_, signature_;
};

EdgePotentials::EdgePotentials(Function& f, ArrayRef<ChargePoint> points,
                               FunctionAnalyses& analyses) {
  const Frequencies& frequencies = analyses.frequencies();
  for (BasicBlock& block : f) {
    block_node_[&block] = nodes_.size();
    nodes_.emplace_back();
    nodes_.back().block = &block;
    nodes_.back().frequency = frequencies.block(&block);
  }
  for (const ChargePoint& p : points) {
    Node& node = nodes_[block_node_[p.before->getParent()]];
    node.charge += p.charge;
    node.constant ^= p.constant;
  }
  block_count_ = nodes_.size();
  for (unsigned i = 0; i < block_count_; ++i)
    add_edge_nodes(nodes_[i].block, i, analyses);
  root_ = nodes_.size();
  build_classes();
}

// The successors of block node `index`: a critical edge of a two-way branch becomes a node.
void EdgePotentials::add_edge_nodes(BasicBlock* from, unsigned index, FunctionAnalyses& analyses) {
  auto* branch = dyn_cast<BranchInst>(from->getTerminator());
  const bool two_ways =
      branch && branch->isConditional() && branch->getSuccessor(0) != branch->getSuccessor(1);
  for (unsigned s = 0; s < from->getTerminator()->getNumSuccessors(); ++s) {
    BasicBlock* to = from->getTerminator()->getSuccessor(s);
    if (two_ways && !to->isEHPad() && !to->hasNPredecessors(1)) {
      Node edge;
      edge.block = from;
      edge.successor = s;
      edge.is_edge = true;
      edge.frequency = analyses.frequencies().edge(from, s);
      edge.predecessors.push_back(index);
      nodes_[block_node_[to]].predecessors.push_back(nodes_.size());
      nodes_.push_back(std::move(edge));
    } else {
      nodes_[block_node_[to]].predecessors.push_back(index);
    }
  }
}

// Classes of nodes that share a potential: the predecessors of each node.
void EdgePotentials::build_classes() {
  leader_.resize(root_ + 1);
  for (unsigned i = 0; i <= root_; ++i)
    leader_[i] = i;
  for (const Node& node : nodes_)
    for (unsigned p : node.predecessors)
      leader_[find(p)] = find(node.predecessors.front());
  class_of_.resize(root_ + 1);
  for (unsigned i = 0; i <= root_; ++i)
    class_of_[i] = find(i);
}

void EdgePotentials::join(const Link& link) {
  const unsigned a = find(link.from), b = find(link.to);
  if (a == b) return;
  leader_[a] = b;
  tree_.push_back(link);
}

void EdgePotentials::build_forest(const Sites& sites) {
  for (unsigned i = 0; i <= root_; ++i)
    leader_[i] = i;
  const DenseSet<const BasicBlock*> observing = sites.blocks();
  for (unsigned i = 0; i < block_count_; ++i)
    if (observing.contains(nodes_[i].block) || !ends_in_plain_branch(nodes_[i].block))
      join({root_, class_of_[i], 0, 0});
  SmallVector<unsigned, 64> order;
  for (unsigned i = 0; i < root_; ++i)
    order.push_back(i);
  // A split edge costs a jump besides its amount: it counts one and a half times a block (the
  // best of the weights tried on the solver's search), and wins ties.
  auto weight = [&](unsigned i) {
    return static_cast<unsigned __int128>(nodes_[i].frequency) * (nodes_[i].is_edge ? 3 : 2);
  };
  std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
    if (weight(a) != weight(b)) return weight(a) > weight(b);
    return nodes_[a].is_edge && !nodes_[b].is_edge;
  });
  for (unsigned i : order)
    join({entered_from(nodes_[i]), class_of_[i], nodes_[i].charge, nodes_[i].constant});
}

// Potentials, from the root outwards; a tree without the root starts from 0 anywhere.
void EdgePotentials::spread_potentials() {
  fuel_.assign(root_ + 1, 0);
  signature_.assign(root_ + 1, 0);
  SmallVector<bool, 64> known(root_ + 1, false);
  SmallVector<SmallVector<unsigned, 2>, 64> around(root_ + 1);
  for (unsigned l = 0; l < tree_.size(); ++l) {
    around[tree_[l].from].push_back(l);
    around[tree_[l].to].push_back(l);
  }
  auto spread = [&](unsigned start) {
    known[start] = true;
    SmallVector<unsigned, 16> work{start};
    while (!work.empty()) {
      const unsigned at = work.pop_back_val();
      for (unsigned l : around[at]) {
        const Link& link = tree_[l];
        const unsigned other = link.from == at ? link.to : link.from;
        if (known[other]) continue;
        known[other] = true;
        fuel_[other] = other == link.to ? fuel_[at] - link.charge : fuel_[at] + link.charge;
        signature_[other] = signature_[at] ^ link.constant;
        work.push_back(other);
      }
    }
  };
  spread(root_);
  for (unsigned i = 0; i < root_; ++i)
    if (!known[class_of_[i]]) spread(class_of_[i]);
}

// Each node's amount: c(S) + p(S) - p(P).
bool EdgePotentials::place(SmallVectorImpl<ChargePoint>& points, FunctionAnalyses& analyses) {
  SmallVector<std::pair<std::uint64_t, std::uint64_t>, 64> amount(root_);
  for (unsigned i = 0; i < root_; ++i) {
    const unsigned from = entered_from(nodes_[i]);
    amount[i] = {nodes_[i].charge + fuel_[class_of_[i]] - fuel_[from],
                 nodes_[i].constant ^ signature_[class_of_[i]] ^ signature_[from]};
    const bool placed = amount[i].first != 0 || amount[i].second != 0;
    if (placed && !nodes_[i].is_edge &&
        nodes_[i].block->getFirstInsertionPt() == nodes_[i].block->end())
      return false;
  }
  SmallVector<ChargePoint, 32> moved;
  for (unsigned i = 0; i < root_; ++i) {
    if (amount[i].first == 0 && amount[i].second == 0) continue;
    Instruction* before;
    if (nodes_[i].is_edge) {
      before = analyses.split_edge(nodes_[i].block->getTerminator(), nodes_[i].successor)
                   ->getTerminator();
    } else {
      before = &*nodes_[i].block->getFirstInsertionPt();
    }
    moved.push_back({before, amount[i].first, amount[i].second, nodes_[i].frequency});
  }
  points.assign(moved.begin(), moved.end());
  return true;
}

} // namespace

void move_along_edges(Function& f, SmallVectorImpl<ChargePoint>& points, const Sites& sites,
                      FunctionAnalyses& analyses) {
  for (ChargePoint& p : points)
    p.frequency = analyses.frequencies().block(p.before->getParent());
  EdgePotentials potentials(f, points, analyses);
  potentials.build_forest(sites);
  potentials.spread_potentials();
  potentials.place(points, analyses);
}

} // namespace kel::meter
