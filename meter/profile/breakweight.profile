# The runs of the module's hot functions on the training workloads (make profile,
# meter/profile/train_profile.cpp): they choose its chord counters.
kel-meter-profile 1
unit kel-algorithms/src/satisfiability/breakweight/distribution.cpp
unit kel-algorithms/src/satisfiability/breakweight/flip.cpp
function _ZN3kel11breakweight6Solver9run_flipsILb0EEEvm 8f5a67d6664f0f95
block 0 1707
block 1 1707
block 2 1707
block 3 1745908
block 4 2546500
block 5 1745908
block 6 1745908
block 7 1745908
block 8 1745908
block 9 1745679
block 10 1745908
block 12 1745908
block 13 2636167
block 14 1745908
block 15 1745908
block 16 3492199
block 17 1745908
block 18 1745908
block 19 1745908
block 20 1745429
block 21 10896449
block 22 6067747
block 23 4828702
block 24 2112679
block 25 10896449
block 26 10804271
block 27 6044430
block 28 4759841
block 29 2046589
block 30 10804271
block 31 1745908
edge 4 0 800592
edge 8 0 229
edge 13 0 890259
edge 15 0 1745908
edge 16 1 1746291
edge 19 1 479
edge 23 1 2716023
edge 25 0 1745908
edge 25 1 9150541
edge 28 1 2713252
edge 30 0 1745429
edge 30 1 9058842
edge 31 0 1707
edge 31 1 1744201
unit kel-algorithms/src/satisfiability/breakweight/search.cpp
function _ZN3kel11breakweight6Solver3runEv a9811b2d21f3b7c0
block 0 5
block 1 5
block 2 5
block 3 5
block 4 5
block 5 1702
block 6 1707
block 7 1707
block 9 1707
block 21 5
block 22 5
block 24 5
block 26 5
edge 4 0 5
edge 5 0 1702
edge 9 0 5
edge 22 0 5
unit kel-algorithms/src/satisfiability/breakweight/settings.cpp
unit kel-algorithms/src/satisfiability/breakweight/setup.cpp
function _ZN3kel11breakweight6Solver13build_clausesERKNS_3VecINS2_IiEEEE 7d089c8971398310
block 0 5
block 1 5
block 2 527474
block 3 527474
block 4 1582400
block 6 5
block 7 5
block 12 5
block 13 5
block 16 5
block 20 5
block 21 5
block 22 5
block 26 5
block 28 5
block 31 5
block 35 5
block 38 5
block 39 5
block 43 5
block 44 5
block 47 5
block 52 5
block 53 5
block 54 5
block 56 5
block 57 5
block 58 5
block 59 527474
block 61 527474
block 62 527474
block 63 527474
block 64 1582400
block 66 1582400
block 67 5
block 69 5
block 70 5
block 73 5
block 74 5
block 78 5
block 80 5
block 83 5
block 87 5
block 88 5
block 89 70000
block 90 527474
block 91 527474
block 92 5
block 93 527474
block 94 527474
block 95 1582400
edge 0 1 5
edge 2 1 527474
edge 3 0 5
edge 3 1 527469
edge 4 0 527474
edge 4 1 1054926
edge 13 0 5
edge 26 1 5
edge 28 0 5
edge 44 0 5
edge 54 1 5
edge 59 1 527474
edge 63 0 5
edge 63 1 527469
edge 64 1 1582400
edge 66 0 527474
edge 66 1 1054926
edge 67 0 5
edge 78 1 5
edge 80 0 5
edge 89 0 5
edge 89 1 69995
edge 91 0 527469
edge 91 1 5
edge 95 0 1054926
function _ZN3kel11breakweight6Solver6set_upERNS0_12SearchResultE b7adc95e7a6e2057
block 0 5
block 1 5
block 4 5
block 11 5
block 12 5
block 15 5
block 16 5
block 20 5
block 23 5
block 30 5
block 31 5
block 32 5
block 33 70000
block 34 70000
block 35 70000
block 36 70000
block 37 70000
block 38 5
block 42 5
block 43 5
block 45 5
block 46 5
block 48 5
block 49 5
block 50 5
block 51 5
block 59 5
block 60 5
block 61 5
block 62 35000
block 63 5
block 65 5
block 69 5
block 70 5
block 71 5
block 73 5
block 78 5
block 79 5
block 80 5
block 86 5
block 88 5
block 91 5
block 95 5
block 96 5
block 99 5
block 100 5
block 104 5
block 106 5
block 109 5
block 113 5
block 114 5
block 115 5
block 119 5
block 121 5
block 124 5
block 128 5
block 131 5
block 132 5
block 136 5
block 137 5
block 140 5
block 144 5
block 145 5
block 146 5
block 150 5
block 152 5
block 155 5
block 159 5
block 160 5
block 161 5
block 165 5
block 167 5
block 170 5
block 174 5
block 175 5
block 176 5
block 184 5
edge 20 1 5
edge 23 0 5
edge 30 1 5
edge 37 0 5
edge 37 1 69995
edge 38 0 5
edge 50 0 5
edge 51 0 5
edge 62 1 34995
edge 63 0 5
edge 71 0 5
edge 86 1 5
edge 88 0 5
edge 104 1 5
edge 106 0 5
edge 119 1 5
edge 121 0 5
edge 137 0 5
edge 150 1 5
edge 152 0 5
edge 165 1 5
edge 167 0 5
edge 175 0 5
edge 176 0 5
function _ZN3kel11breakweight6Solver9start_tryEv 389a57ebabf7c348
block 0 5
block 1 5
block 2 5
block 3 5
block 4 140000
block 5 140000
block 7 140000
block 8 5
block 9 527474
block 11 527474
block 12 527474
block 13 527474
block 14 527452
block 15 527474
block 16 527474
block 17 66090
block 18 197918
block 19 527474
edge 7 0 5
edge 7 1 139995
edge 13 0 22
edge 15 0 263466
edge 15 1 66090
edge 16 0 527474
edge 19 0 527469
edge 19 1 5
unit kel-algorithms/src/satisfiability/breakweight/solve_challenge.cpp
function _ZN3kel11breakweight15solve_challengeERKNS_14satisfiability9ChallengeENS_8velunder12SaveSolutionEPKNS_4json6ObjectE 911d19acbca49215
block 0 5
block 1 5
block 4 5
block 5 5
block 8 5
block 11 5
block 12 5
block 14 5
block 15 5
block 17 5
block 18 5
block 19 5
block 20 527500
block 21 1582500
block 22 1582500
block 36 527500
block 40 5
block 41 5
block 43 5
block 44 5
block 46 5
block 47 5
block 49 5
block 51 5
block 54 5
block 56 5
block 59 5
edge 12 0 5
edge 19 1 5
edge 20 1 527500
edge 21 0 527500
edge 21 1 1055000
edge 36 0 5
edge 36 1 527495
edge 44 0 5
edge 51 0 5
edge 56 0 5
unit kel-algorithms/src/satisfiability/velunder/preprocess_clauses.cpp
function _ZN3kel8velunder23preprocess_clauses_fromERKNS_3VecINS1_IiEEEERS3_mm 327e22b943656823
block 0 5
block 1 5
block 4 5
block 5 5
block 9 5
block 12 5
block 19 5
block 20 5
block 21 5
block 24 5
block 26 5
block 27 5
block 30 5
block 35 5
block 36 5
block 39 5
block 40 5
block 44 5
block 46 5
block 47 5
block 48 5
block 51 5
block 52 5
block 55 5
block 57 527500
block 58 527500
block 61 527500
block 62 527500
block 65 527500
block 69 527500
block 72 527500
block 74 5
block 75 5
block 76 10
block 77 1054974
block 78 1054974
block 81 1054974
block 82 1054974
block 91 1054974
block 119 1054974
block 120 3164900
block 121 3164900
block 122 3164874
block 123 3164852
block 126 3164852
block 128 3164900
block 129 3164900
block 130 1054974
block 131 3164900
block 132 3164900
block 133 3164900
block 134 26
block 138 1054948
block 143 1054948
block 144 1054948
block 145 1054948
block 148 1054948
block 149 1054974
block 150 26
block 152 1054974
block 153 1054974
block 157 10
block 158 5
block 159 5
block 162 5
block 163 5
block 166 5
block 170 5
block 171 5
block 179 5
block 180 5
block 181 5
block 189 5
block 190 5
block 191 527474
block 192 527474
block 193 527474
block 195 527474
block 196 5
block 198 5
edge 9 1 5
edge 12 0 5
edge 19 1 5
edge 27 0 5
edge 69 1 527500
edge 72 0 5
edge 72 1 527495
edge 76 1 10
edge 91 0 1054974
edge 119 1 1054974
edge 121 1 26
edge 122 1 22
edge 123 1 3164852
edge 129 0 1054974
edge 129 1 2109926
edge 133 0 1054974
edge 133 1 2109926
edge 134 0 26
edge 143 0 1054948
edge 144 1 1054948
edge 145 1 1054948
edge 149 0 1054948
edge 152 1 1054948
edge 152 2 26
edge 153 0 10
edge 153 1 1054964
edge 157 1 5
edge 170 0 5
edge 171 0 5
edge 179 1 5
edge 180 0 5
edge 181 0 5
edge 189 1 5
edge 195 0 527469
edge 195 1 5
unit kel-binary/src/entry_point.cpp
unit kel-binary/src/error_value.cpp
unit kel-binary/src/hyperparameters.cpp
unit kel-challenges/src/random/chacha12.cpp
unit kel-challenges/src/satisfiability/generate_instance.cpp
function _ZN3kel3VecINS0_IiEEEaSEOS2_ a0fe54c5f2a76434
block 0 20
block 1 20
block 2 10
block 3 20
block 4 1054974
block 5 1054974
block 6 1054974
block 8 1054974
block 9 10
block 10 20
block 11 20
edge 1 0 10
edge 3 0 10
edge 8 0 1054964
edge 8 1 10
unit kel-core/src/failure.cpp
unit kel-core/src/json_reader.cpp
unit kel-core/src/json_value.cpp
