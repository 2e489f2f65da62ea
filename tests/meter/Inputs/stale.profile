# A profile of stale_profile.cpp as it was once: _Z4gonev is gone, _Z7changedPm changed.
kel-meter-profile 1
unit tests/meter/stale_profile.cpp
function _Z4gonev 0123456789abcdef
block 0 1
function _Z7changedPm fedcba9876543210
block 0 1
block 1 1000
block 2 1
