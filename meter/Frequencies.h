// How often blocks and edges run: the static estimates of LLVM's branch probabilities and
// block frequencies, or the runs a profile measured.
#pragma once

#include "meter/BlockCharges.h"
#include "meter/Profile.h"

namespace kel::meter {

// The static estimates: relative to the function's entry, every block and edge.
void estimate_frequencies(llvm::Function& f, FunctionAnalyses& analyses);

// The measured runs of `profile`, for the blocks of `measured`. An edge that the count did not
// split runs as often as the block it leaves (the only way out) or enters (the only way in).
void measured_frequencies(const MeasuredFunction& measured, const FunctionProfile& profile,
                          Frequencies& frequencies);

} // namespace kel::meter
