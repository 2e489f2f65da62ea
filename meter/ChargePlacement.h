// Charge placement: where the register forms add the blocks' figures. Two moves, each leaving
// every site with the sums the per-block prologues would give:
//
//   merge  a block that runs exactly once each time an earlier block runs, with no site in
//          between, adds its figures at the start of that block;
//   move   the figures move along the edges of the control flow, so that the most frequent
//          blocks add nothing and what they charged is carried by the chords of a spanning
//          forest: the less frequent blocks and edges.
#pragma once

#include "meter/Metering.h"

namespace kel::meter {

void merge_control_equivalent(llvm::SmallVectorImpl<ChargePoint>& points, const Sites& sites,
                              FunctionAnalyses& analyses);

// Also sets every point's frequency: its block's or its edge's.
void move_along_edges(llvm::Function& f, llvm::SmallVectorImpl<ChargePoint>& points,
                      const Sites& sites, FunctionAnalyses& analyses);

// Each point's position in `points`, by its block.
llvm::DenseMap<const llvm::BasicBlock*, unsigned> point_index(llvm::ArrayRef<ChargePoint> points);

// Drops the points that add nothing.
void drop_empty_points(llvm::SmallVectorImpl<ChargePoint>& points);

} // namespace kel::meter
