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
function _ZN3kel11breakweight6Solver3runEv 9c9771ef741797fe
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
function _ZN3kel11breakweight6Solver13build_clausesERKNS_3VecINS2_IiEEEE 3ac5bb8d68cdb05e
block 0 5
block 1 5
block 2 527474
block 3 527474
block 4 1582400
block 6 5
block 9 5
block 10 5
block 13 5
block 17 5
block 18 5
block 20 5
block 22 5
block 25 5
block 29 5
block 32 5
block 34 5
block 35 5
block 38 5
block 43 5
block 44 5
block 45 5
block 47 5
block 48 5
block 49 5
block 50 527474
block 52 527474
block 53 527474
block 54 527474
block 55 1582400
block 65 1582400
block 66 5
block 68 5
block 69 5
block 72 5
block 74 5
block 76 5
block 79 5
block 83 5
block 84 5
block 85 70000
block 86 527474
block 87 527474
block 88 5
block 89 527474
block 90 527474
block 91 1582400
edge 0 1 5
edge 2 1 527474
edge 3 0 5
edge 3 1 527469
edge 4 0 527474
edge 4 1 1054926
edge 10 0 5
edge 20 1 5
edge 22 0 5
edge 35 0 5
edge 45 1 5
edge 50 1 527474
edge 54 0 5
edge 54 1 527469
edge 55 1 1582400
edge 65 0 527474
edge 65 1 1054926
edge 66 0 5
edge 74 1 5
edge 76 0 5
edge 85 0 5
edge 85 1 69995
edge 87 0 527469
edge 87 1 5
edge 91 0 1054926
function _ZN3kel11breakweight6Solver6set_upERNS0_12SearchResultE 3dd06f747ba718ab
block 0 5
block 1 5
block 4 5
block 11 5
block 12 5
block 15 5
block 17 5
block 20 5
block 27 5
block 28 5
block 29 5
block 30 70000
block 31 70000
block 32 70000
block 33 70000
block 34 70000
block 35 5
block 39 5
block 40 5
block 42 5
block 43 5
block 45 5
block 46 5
block 47 5
block 48 5
block 56 5
block 57 5
block 58 5
block 59 35000
block 60 5
block 62 5
block 66 5
block 67 5
block 68 5
block 70 5
block 75 5
block 76 5
block 80 5
block 82 5
block 85 5
block 89 5
block 90 5
block 93 5
block 95 5
block 97 5
block 100 5
block 104 5
block 105 5
block 107 5
block 109 5
block 112 5
block 116 5
block 119 5
block 121 5
block 122 5
block 125 5
block 129 5
block 130 5
block 132 5
block 134 5
block 137 5
block 141 5
block 142 5
block 144 5
block 146 5
block 149 5
block 153 5
block 154 5
block 155 5
block 163 5
edge 17 1 5
edge 20 0 5
edge 27 1 5
edge 34 0 5
edge 34 1 69995
edge 35 0 5
edge 47 0 5
edge 48 0 5
edge 59 1 34995
edge 60 0 5
edge 68 0 5
edge 80 1 5
edge 82 0 5
edge 95 1 5
edge 97 0 5
edge 107 1 5
edge 109 0 5
edge 122 0 5
edge 132 1 5
edge 134 0 5
edge 144 1 5
edge 146 0 5
edge 154 0 5
edge 155 0 5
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
function _ZN3kel11breakweight15solve_challengeERKNS_14satisfiability9ChallengeENS_8velunder12SaveSolutionEPKNS_4json6ObjectE 22cb3e11b4ae350e
block 0 5
block 1 5
block 4 5
block 5 5
block 8 5
block 9 5
block 11 5
block 12 5
block 14 5
block 15 5
block 16 5
block 17 527500
block 18 1582500
block 19 1582500
block 30 527500
block 34 5
block 35 5
block 37 5
block 38 5
block 40 5
block 41 5
block 43 5
block 45 5
block 48 5
block 50 5
block 53 5
edge 9 0 5
edge 16 1 5
edge 17 1 527500
edge 18 0 527500
edge 18 1 1055000
edge 30 0 5
edge 30 1 527495
edge 38 0 5
edge 45 0 5
edge 50 0 5
unit kel-algorithms/src/satisfiability/velunder/preprocess_clauses.cpp
function _ZN3kel8velunder23preprocess_clauses_fromERKNS_3VecINS1_IiEEEERS3_mm 3bb3abf2321dc0b0
block 0 5
block 1 5
block 4 5
block 6 5
block 9 5
block 16 5
block 17 5
block 18 5
block 20 5
block 21 5
block 24 5
block 29 5
block 30 5
block 33 5
block 35 5
block 37 5
block 38 5
block 39 5
block 42 5
block 43 5
block 45 527500
block 46 527500
block 49 527500
block 50 527500
block 54 527500
block 57 527500
block 59 5
block 60 5
block 61 10
block 62 1054974
block 63 1054974
block 66 1054974
block 70 1054974
block 93 1054974
block 94 3164900
block 95 3164900
block 96 3164874
block 97 3164852
block 109 3164852
block 112 3164900
block 113 3164900
block 114 1054974
block 115 3164900
block 116 3164900
block 117 3164900
block 118 26
block 122 1054948
block 127 1054948
block 128 1054948
block 129 1054948
block 132 1054948
block 133 1054974
block 134 26
block 136 1054974
block 137 1054974
block 140 10
block 141 5
block 142 5
block 145 5
block 146 5
block 150 5
block 151 5
block 159 5
block 160 5
block 161 5
block 169 5
block 170 5
block 171 527474
block 172 527474
block 173 527474
block 175 527474
block 176 5
block 178 5
edge 6 1 5
edge 9 0 5
edge 16 1 5
edge 21 0 5
edge 54 1 527500
edge 57 0 5
edge 57 1 527495
edge 61 1 10
edge 70 0 1054974
edge 93 1 1054974
edge 95 1 26
edge 96 1 22
edge 97 1 3164852
edge 113 0 1054974
edge 113 1 2109926
edge 117 0 1054974
edge 117 1 2109926
edge 118 0 26
edge 127 0 1054948
edge 128 1 1054948
edge 129 1 1054948
edge 133 0 1054948
edge 136 1 1054948
edge 136 2 26
edge 137 0 10
edge 137 1 1054964
edge 140 1 5
edge 150 0 5
edge 151 0 5
edge 159 1 5
edge 160 0 5
edge 161 0 5
edge 169 1 5
edge 175 0 527469
edge 175 1 5
unit kel-binary/src/entry_point.cpp
unit kel-binary/src/error_value.cpp
unit kel-binary/src/hyperparameters.cpp
unit kel-challenges/src/random/chacha12.cpp
unit kel-challenges/src/satisfiability/generate_instance.cpp
function _ZN3kel3VecINS0_IiEEEaSEOS2_ f6115967b30724e3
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
unit runtime/metered_allocator.cpp
function _ZN3kel2rt10deallocateEPvmm bcea6c2f6a335598
block 0 1582566
function _ZN3kel2rt8allocateEmm 5959eadd19ecb321
block 0 1582505
block 2 1582505
