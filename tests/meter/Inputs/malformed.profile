kel-meter-profile 1
unit tests/meter/profile_errors.ll
function f 0000000000000001
block zero 1
