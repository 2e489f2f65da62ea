# The runs of the module's hot functions on the training workloads (make profile,
# meter/profile/train_profile.cpp): they choose its chord counters.
kel-meter-profile 1
unit kel-algorithms/src/hashing/hash_keys.cpp
unit kel-algorithms/src/hashing/learned_clauses.cpp
function _ZN3kel7hashing14LearnedClauses11append_diffEPKimmb 17151ebb521bbd0f
block 0 118873
block 2 118873
block 4 118873
block 5 3077
block 6 118873
block 7 451
block 8 118873
block 9 8033
block 10 118873
block 11 118873
block 12 118873
block 13 118873
block 14 1514114
block 15 118873
block 16 1395241
block 17 1514114
block 18 1476992
block 19 1514114
edge 0 1 118873
edge 2 1 118873
edge 4 0 3077
edge 4 1 115796
edge 5 1 3077
edge 6 0 451
edge 6 1 118422
edge 7 1 451
edge 8 0 8031
edge 8 1 110842
edge 9 0 2
edge 9 1 8031
edge 10 1 118873
edge 17 0 1356633
edge 17 1 157481
edge 18 0 120359
edge 18 1 1356633
edge 19 0 118873
edge 19 1 1395241
function _ZN3kel7hashing14LearnedClauses14reduce_changesEv aaa1884cf5921cc4
block 0 13259
block 1 797
block 2 772
block 3 758
block 4 6425
block 5 27556
block 6 21265
block 7 6425
block 8 27678
block 9 21387
block 10 6425
block 11 12462
block 12 12462
block 13 12462
block 14 105895
block 15 12462
block 16 6137
block 17 12462
block 18 10893
block 19 12462
block 20 43533
block 21 12462
block 22 12438
block 23 12462
block 24 24
block 25 12462
block 26 1799411
block 27 1786949
block 28 797568
block 29 12462
block 30 12462
block 31 12462
block 32 890359
block 33 12462
block 34 6231
block 35 12462
block 36 12462
block 37 797568
block 38 12462
block 39 12462
block 40 12462
block 41 890359
block 42 12462
block 43 6231
block 44 12462
block 45 12462
block 46 21568
block 47 337
block 48 337
block 49 337
block 50 124845
block 51 337
block 52 158
block 53 337
block 54 12462
block 62 12462
block 63 337
block 64 12462
block 65 772
block 66 397
block 67 658
block 68 261
block 69 397
block 70 13259
block 71 13259
block 72 12950
block 73 13259
block 74 1271792
block 75 1265697
block 76 541638
block 77 730154
block 78 1271792
edge 1 1 25
edge 2 0 14
edge 5 1 6291
edge 6 0 134
edge 6 1 21131
edge 8 1 6291
edge 9 0 134
edge 9 1 21253
edge 10 0 758
edge 10 1 5667
edge 14 0 12462
edge 14 1 93433
edge 15 0 6325
edge 17 0 1569
edge 17 1 10893
edge 20 0 10893
edge 20 1 32640
edge 21 0 24
edge 23 1 12438
edge 25 1 12462
edge 28 1 785106
edge 32 0 12462
edge 32 1 877897
edge 33 0 6231
edge 36 1 12462
edge 37 1 785106
edge 41 0 12462
edge 41 1 877897
edge 42 0 6231
edge 45 0 12125
edge 45 1 337
edge 46 1 21231
edge 50 0 337
edge 50 1 124508
edge 51 0 179
edge 54 0 12462
edge 62 0 12125
edge 65 0 375
edge 67 1 397
edge 68 1 261
edge 70 0 25
edge 70 1 13234
edge 71 1 309
edge 74 1 6095
edge 75 1 724059
edge 78 0 1258558
edge 78 1 13234
function _ZN3kel7hashing14LearnedClauses15append_keyframeEPKimmb e913f5f75526f970
block 0 13185
block 1 13161
block 2 24
block 4 13185
block 5 24
block 6 13161
block 7 13185
block 8 13185
block 9 169
block 10 13185
block 12 13185
block 13 12182
block 14 13185
block 15 24
block 16 13161
block 17 13161
block 18 25833
block 19 13161
block 20 1912398
block 21 9415
block 22 1902983
block 23 1301298
block 25 1301298
block 26 10894
block 27 1290404
block 28 1301298
block 29 526999
block 30 1301298
block 31 1299846
block 32 507565
block 33 507691
block 34 1299846
block 35 601685
block 36 237721
block 38 237721
block 39 2240
block 40 235481
block 41 237721
block 42 90076
block 43 237721
block 44 363964
block 45 361670
block 46 90256
block 47 90308
block 48 361670
block 49 363964
block 50 1901531
block 51 3770
block 53 37971
block 55 37971
block 56 37971
block 57 20112
block 58 37971
block 59 28556
block 60 13920
block 61 13924
block 62 28556
block 63 127569
block 65 127569
block 66 51
block 67 127518
block 68 127569
block 69 1429
block 70 127569
block 71 13185
block 73 13185
block 74 13185
block 75 13185
edge 2 0 24
edge 6 1 13161
edge 8 1 13016
edge 10 1 13185
edge 12 0 12174
edge 12 1 1011
edge 13 0 8
edge 13 1 12174
edge 18 0 13161
edge 18 1 12672
edge 21 1 9415
edge 28 0 516263
edge 28 1 785035
edge 29 0 10736
edge 29 1 516263
edge 30 0 1452
edge 31 0 792281
edge 33 0 507565
edge 33 1 126
edge 41 0 87984
edge 41 1 149737
edge 42 0 2092
edge 42 1 87984
edge 44 0 2294
edge 45 0 271414
edge 47 0 90256
edge 47 1 52
edge 50 0 2294
edge 50 1 1899237
edge 51 0 1910
edge 51 1 1860
edge 56 0 20099
edge 56 1 17872
edge 57 0 13
edge 57 1 20099
edge 58 0 9415
edge 59 0 14636
edge 61 0 13920
edge 61 1 4
edge 62 1 28556
edge 68 0 1393
edge 68 1 126176
edge 69 0 36
edge 69 1 1393
edge 70 0 1860
edge 70 1 125709
function _ZN3kel7hashing14LearnedClauses4growEv f5db918a752b3dea
block 0 47
block 1 5
block 2 42
block 3 42
block 6 47
block 7 47
block 10 47
block 12 47
block 13 47
block 14 47
block 15 42
block 16 42
block 17 47
block 22 47
block 23 55216
block 24 41412
block 25 53911
block 26 41412
block 27 55216
edge 3 1 42
edge 12 0 5
edge 12 1 42
edge 14 0 5
edge 23 0 13804
edge 25 1 12499
edge 27 0 42
edge 27 1 55174
function _ZN3kel7hashing14LearnedClauses6Reader4nextEv 4786532ff873bb16
block 0 106816
block 1 119576
block 2 106797
block 3 11247
block 4 11228
block 5 11247
block 6 19
block 7 11228
block 8 11247
block 9 11247
block 10 22294
block 11 11247
block 12 11247
block 13 1308730
block 14 1297483
block 15 487573
block 16 487573
block 17 1297483
block 18 11247
block 19 95798
block 20 95550
block 21 102148
block 22 95550
block 23 95531
block 24 95550
block 25 19
block 26 95550
block 27 95550
block 28 95459
block 29 150558
block 30 95550
block 31 95550
block 32 16028073
block 33 15942109
block 34 14768044
block 36 14768044
block 37 1174065
block 38 559787
block 40 559787
block 41 516879
block 42 462102
block 43 462134
block 44 516879
block 45 614278
block 46 566510
block 47 486780
block 48 486814
block 49 566510
block 50 15942109
block 51 85964
block 52 9586
block 53 4874
block 54 1125664
block 56 1125664
block 58 5296
block 59 422
block 60 241
block 61 241
block 62 422
block 63 95550
block 65 95550
block 66 106816
edge 0 0 19
edge 0 1 106797
edge 1 1 12779
edge 2 0 95550
edge 3 0 19
edge 7 1 11228
edge 10 0 11247
edge 10 1 11047
edge 13 0 11247
edge 14 0 809910
edge 16 0 487573
edge 17 1 1297483
edge 19 1 248
edge 21 1 6598
edge 22 0 19
edge 24 1 95531
edge 27 0 91
edge 29 0 95459
edge 29 1 55099
edge 31 1 95550
edge 40 0 42908
edge 41 0 54777
edge 43 0 462102
edge 43 1 32
edge 45 0 47768
edge 46 0 79730
edge 48 0 486780
edge 48 1 34
edge 50 0 9586
edge 50 1 15932523
edge 51 1 85964
edge 52 0 4712
edge 53 1 4874
edge 56 0 85964
edge 56 1 1039700
edge 58 0 4874
edge 59 0 181
edge 61 0 241
edge 62 1 422
function _ZN3kel7hashing14LearnedClauses6appendEPKimmb e82d34abc24af547
block 0 132058
block 2 132058
block 3 132034
block 4 13185
block 5 118873
block 6 132058
edge 2 0 24
edge 3 0 13161
function _ZN3kel7hashing14LearnedClauses6gatherEm 8dc157d08f6ce245
block 0 13235
block 1 13210
block 2 13235
block 3 132333
block 4 147627
block 5 132333
block 6 119549
block 7 119098
block 8 127149
block 9 119098
block 11 119098
block 12 119098
block 13 118992
block 14 193642
block 15 119098
block 16 119098
block 17 1516342
block 18 1397244
block 19 1239755
block 20 1285820
block 21 1397244
block 22 119098
block 23 13235
edge 0 0 25
edge 4 1 15294
edge 5 0 119098
edge 6 1 451
edge 8 1 8051
edge 11 1 119098
edge 12 0 106
edge 14 0 118992
edge 14 1 74650
edge 17 0 119098
edge 18 0 157489
edge 20 0 1239755
edge 20 1 46065
edge 21 1 1397244
function _ZNK3kel7hashing14LearnedClauses13check_changesEPKimm 24388056e6997eb4
block 0 132159
block 1 131971
block 2 1679144
block 3 132159
block 4 1679144
block 6 132159
block 8 132159
edge 0 1 188
edge 2 0 131971
edge 2 1 1547173
unit kel-algorithms/src/satisfiability/velunder/learned.cpp
function _ZN3kel8velunder6Solver21record_learned_clauseEv 65daaad39148dd54
block 0 132159
block 1 132034
block 2 132159
block 3 24
block 4 24
block 5 24
block 6 10325
block 7 10324
block 8 10324
block 9 10325
block 10 125229
block 11 268
block 12 125229
block 13 132135
block 14 132135
block 15 1289391
block 16 1090051
block 17 1289391
block 18 7482063
block 19 1638761
block 20 1638761
block 21 7482063
block 22 1685973
block 24 1685973
block 25 132159
block 26 101
block 27 132058
block 28 132159
block 29 101
block 30 132058
block 31 132053
block 32 47
block 33 132058
block 34 41322
block 35 126640
block 36 74
block 37 74
block 39 74
block 40 74
block 41 128
block 42 74
block 43 6734
block 44 69
block 45 6665
block 46 5769
block 47 5769
block 48 5766
block 49 2382
block 50 2382
block 51 5766
block 52 896
block 53 323
block 54 323
block 55 573
block 56 571
block 57 261
block 58 261
block 59 571
block 60 573
block 61 6662
block 62 5
block 63 924
block 64 855
block 65 602
block 66 602
block 67 855
block 68 4
block 70 71
block 71 3
block 72 126566
block 73 132058
block 74 131984
block 75 132159
block 76 1811202
edge 0 0 125
edge 6 0 1
edge 9 0 24
edge 9 1 10301
edge 10 1 124961
edge 12 1 114905
edge 15 0 199340
edge 17 0 132135
edge 17 1 1157256
edge 18 0 5843302
edge 21 0 1090051
edge 21 1 6392012
edge 22 1 1685973
edge 24 1 47212
edge 30 0 5
edge 31 0 42
edge 31 1 132011
edge 33 0 90736
edge 35 1 126566
edge 41 0 74
edge 41 1 54
edge 44 1 69
edge 47 0 3
edge 48 0 3384
edge 50 0 2382
edge 55 0 2
edge 56 0 310
edge 58 0 261
edge 61 0 2
edge 61 1 6660
edge 62 0 2
edge 62 1 3
edge 63 0 69
edge 64 0 253
edge 66 0 602
edge 67 1 855
edge 68 1 1
edge 71 1 3
edge 72 0 41248
edge 72 1 85318
edge 73 1 74
edge 76 0 132058
edge 76 1 1679144
unit kel-algorithms/src/satisfiability/velunder/preprocess_clauses.cpp
function _ZN3kel8velunder23preprocess_clauses_fromERKNS_3VecINS1_IiEEEERS3_mm 327e22b943656823
block 0 24
block 1 24
block 4 24
block 5 24
block 9 24
block 12 24
block 19 24
block 20 24
block 21 24
block 24 24
block 26 24
block 27 24
block 30 24
block 35 24
block 36 24
block 39 24
block 40 24
block 44 24
block 46 24
block 47 24
block 48 24
block 51 24
block 52 24
block 55 24
block 57 2200880
block 58 2200880
block 61 2200880
block 62 2200880
block 65 2200880
block 69 2200880
block 72 2200880
block 74 24
block 75 24
block 76 29
block 77 2728354
block 78 2728354
block 81 2728354
block 82 2728354
block 91 2728354
block 93 1673380
block 111 1673380
block 112 1673380
block 115 1673380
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
block 149 2728354
block 150 26
block 152 2728354
block 153 2728354
block 157 29
block 158 5
block 159 5
block 162 5
block 163 5
block 166 5
block 170 5
block 171 5
block 179 5
block 180 24
block 181 24
block 189 24
block 190 24
block 191 2200854
block 192 2200854
block 193 2200854
block 195 2200854
block 196 24
block 198 24
edge 9 1 24
edge 12 0 24
edge 19 1 24
edge 27 0 24
edge 69 1 2200880
edge 72 0 24
edge 72 1 2200856
edge 76 1 29
edge 91 0 1054974
edge 93 1 1673380
edge 112 1 1673380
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
edge 149 0 2728328
edge 152 1 1054948
edge 152 2 1673406
edge 153 0 29
edge 153 1 2728325
edge 157 1 24
edge 170 0 5
edge 171 0 5
edge 179 1 5
edge 180 0 24
edge 181 0 24
edge 189 1 24
edge 195 0 2200830
edge 195 1 24
unit kel-algorithms/src/satisfiability/velunder/restart.cpp
function _ZN3kel8velunder6Solver17take_working_listEv 5d65169bacefeeec
block 0 19
block 1 18
block 2 1
block 3 1
block 6 1
block 7 1
block 10 1
block 13 1
block 14 1
block 15 1
block 16 1
block 17 39992
block 18 39992
block 19 39992
block 25 39992
block 26 39992
block 29 39992
block 32 39992
block 36 19
edge 26 1 39992
edge 32 0 39991
function _ZN3kel8velunder6Solver7restartEv 8335f5d9af9705c7
block 0 19
block 2 19
block 3 19
block 4 19
block 5 19
block 6 106816
block 7 106816
block 8 106797
block 9 106753
block 10 106753
block 13 106753
block 14 106753
block 19 106753
block 20 106753
block 26 106753
block 27 106797
block 36 19
block 37 19
block 39 19
block 40 19
block 42 19
block 43 19
block 44 19
block 45 19
block 46 19
block 50 190000
block 51 184060
block 52 5940
block 53 5940
block 54 5940
block 57 190000
block 59 106753
block 60 106753
block 61 19
block 62 19
block 71 19
block 72 19
block 73 19
block 75 19
block 76 19
block 78 19
block 79 19
block 87 19
block 88 19
block 91 190000
block 93 190000
block 94 19
block 95 19
block 103 19
edge 8 0 44
edge 20 1 106753
edge 57 0 189981
edge 57 1 19
edge 60 0 19
edge 60 1 106734
edge 78 0 19
edge 79 0 19
edge 87 1 19
edge 91 0 190000
edge 93 0 189981
edge 93 1 19
edge 94 0 19
edge 95 0 19
unit kel-algorithms/src/satisfiability/velunder/setup.cpp
function _ZN3kel3VecINS0_INS_8velunder10WatchEntryEEEEaSEOS4_ d1b6981d64498334
block 0 43
block 1 43
block 2 19
block 3 43
block 4 380019
block 5 117947
block 6 117947
block 8 380019
block 9 19
block 10 43
block 11 43
edge 1 0 24
edge 3 0 24
edge 4 0 262072
edge 8 0 380000
edge 8 1 19
function _ZN3kel3VecINS0_ImEEEaSEOS2_ 895d10d81cf12056
block 0 43
block 1 43
block 2 19
block 3 43
block 4 380019
block 5 288
block 6 288
block 8 380019
block 9 19
block 10 43
block 11 43
edge 1 0 24
edge 3 0 24
edge 4 0 379731
edge 8 0 380000
edge 8 1 19
function _ZN3kel3VecINS_8velunder10WatchEntryEE8grow_forEm d80bd77fb2785f9f
block 0 326342
block 2 326342
block 3 326342
block 5 326342
block 6 101494
block 8 101494
block 9 224848
block 11 224848
block 12 326342
block 13 326342
function _ZN3kel8velunder6Solver11build_stateEONS_3VecINS2_IiEEEE 1fd7f3f444b893a5
block 0 24
block 2 24
block 3 24
block 4 2200854
block 6 2200854
block 7 913426
block 8 1287428
block 9 2200854
block 11 24
block 13 24
block 14 24
block 15 24
block 20 24
block 22 24
block 25 24
block 29 24
block 32 24
block 33 24
block 37 24
block 38 24
block 41 24
block 45 24
block 46 19
block 49 19
block 50 19
block 54 19
block 55 19
block 58 19
block 62 19
block 65 19
block 66 19
block 70 19
block 71 19
block 74 19
block 78 19
block 79 19
block 82 19
block 83 19
block 87 19
block 89 19
block 92 19
block 96 19
block 97 19
block 101 19
block 102 19
block 105 19
block 109 19
block 110 19
block 111 19
block 112 190000
block 113 24
block 114 24
block 115 24
block 116 2200854
block 117 913426
block 118 1287428
block 119 1287428
block 121 1287428
block 122 3862714
block 124 3862714
block 125 2200854
block 126 19
block 127 5
block 128 5
block 136 5
block 137 24
block 138 24
block 139 24
block 140 24
block 142 24
block 143 24
block 146 24
block 147 24
block 151 24
block 153 24
block 156 24
block 160 24
block 161 24
block 162 165000
block 163 24
block 164 24
block 167 24
block 168 24
block 172 24
block 174 24
block 177 24
block 181 24
block 182 24
block 186 24
block 187 24
block 190 24
block 194 24
block 195 24
block 196 24
block 200 24
block 203 24
block 211 24
block 212 24
block 213 24
block 216 24
block 218 24
block 219 24
block 222 24
block 227 24
block 228 24
block 229 24
block 233 24
block 235 24
block 238 24
block 243 24
block 245 24
block 246 2200854
block 247 1287428
block 248 1287428
block 249 3862714
block 250 2200854
block 252 2200854
block 253 24
block 254 24
block 255 2200854
block 256 161157
block 257 127735
block 258 2200854
block 260 2200854
block 261 24
block 262 9
block 263 4
block 264 9
block 268 9
block 269 9
block 273 9
block 274 9
block 277 9
block 281 9
block 282 24
edge 2 1 24
edge 9 0 24
edge 9 1 2200830
edge 20 1 24
edge 22 0 24
edge 38 0 24
edge 45 0 5
edge 55 0 19
edge 71 0 19
edge 87 1 19
edge 89 0 19
edge 102 0 19
edge 112 0 19
edge 112 1 189981
edge 118 1 1287428
edge 119 1 1287428
edge 124 0 1287428
edge 124 1 2575286
edge 125 0 24
edge 125 1 2200830
edge 127 0 5
edge 128 0 5
edge 140 0 24
edge 151 1 24
edge 153 0 24
edge 162 0 24
edge 162 1 164976
edge 172 1 24
edge 174 0 24
edge 187 0 24
edge 200 1 24
edge 203 0 24
edge 211 1 24
edge 219 0 24
edge 233 1 24
edge 235 0 24
edge 246 1 913426
edge 249 0 1287428
edge 249 1 2575286
edge 252 0 2200830
edge 252 1 24
edge 255 1 2039697
edge 256 1 33422
edge 260 0 2200830
edge 260 1 24
edge 261 1 15
edge 262 0 5
edge 274 0 9
function _ZN3kel8velunder6Solver12merge_forcedERKNS0_16PreprocessResultE ee386d4992fe6c2f
block 0 19
block 1 19
block 2 190000
block 4 190000
block 6 190000
edge 0 1 19
edge 2 0 190000
edge 4 0 190000
edge 6 0 189981
edge 6 1 19
function _ZN3kel8velunder6Solver17build_long_clauseEjRKNS_3VecIiEE b46bf02ec6466090
block 0 913426
block 2 913426
block 4 913426
block 6 913426
block 7 913426
block 9 913426
block 11 913426
block 21 913426
edge 2 1 913426
edge 4 1 913426
edge 7 1 913426
edge 9 1 913426
function _ZN3kel8velunder6Solver22make_long_clause_listsERKNS_3VecINS2_IiEEEE eba7876f20b7bdee
block 0 19
block 3 19
block 4 19
block 9 19
block 10 19
block 14 19
block 15 19
block 16 19
block 19 19
block 20 19
block 24 1673380
block 25 913426
block 26 3604597
block 27 1826852
block 28 2691171
block 29 913426
block 30 913426
block 33 913426
block 34 913426
block 38 913426
block 39 1673380
block 40 19
block 41 19
block 49 19
block 50 19
block 54 19
block 55 19
block 63 19
block 64 19
block 65 19
block 67 19
block 68 19
block 70 19
block 71 380019
block 74 380019
block 75 16453
block 76 16453
block 79 16453
block 83 380019
block 86 380019
block 89 380019
block 98 380019
block 101 380019
edge 24 0 759954
edge 25 1 913426
edge 26 0 1777745
edge 27 0 913426
edge 27 1 913426
edge 28 1 2691171
edge 30 1 913426
edge 39 0 19
edge 39 1 1673361
edge 40 0 19
edge 41 0 19
edge 54 0 19
edge 55 0 19
edge 74 0 363566
edge 83 1 380019
edge 89 0 380019
edge 98 1 380019
edge 101 1 380000
function _ZN3kel8velunder6Solver6set_upERNS0_12SearchResultE 5478a5e372faf618
block 0 5
block 1 5
block 9 5
block 10 5
block 13 5
block 14 5
block 18 5
block 20 5
block 23 5
block 27 5
block 28 140000
block 30 140000
block 32 140000
block 33 5
block 34 5
block 36 5
block 37 5
block 39 5
block 40 5
block 41 5
block 42 5
block 45 5
block 46 5
block 50 5
block 53 5
block 60 5
block 61 5
block 62 5
block 65 140000
block 66 140000
block 67 135623
block 68 4377
block 69 4377
block 70 4377
block 73 140000
block 75 140000
block 78 5
block 79 5
block 87 5
edge 18 1 5
edge 20 0 5
edge 27 1 5
edge 28 0 140000
edge 30 0 140000
edge 32 0 139995
edge 32 1 5
edge 50 1 5
edge 53 0 5
edge 60 1 5
edge 75 0 5
edge 75 1 139995
edge 78 0 5
edge 79 0 5
unit kel-algorithms/src/satisfiability/velunder/solve_challenge.cpp
unit kel-algorithms/src/satisfiability/velunder/step.cpp
function _ZN3kel8velunder6Solver10run_periodILb0EEEbv 0e598b755dacfee7
block 0 5
block 1 2087245
block 2 2087245
block 3 2087245
block 4 2087245
block 6 6261568
block 7 6261063
block 8 36287883
block 9 8991345
block 10 34800956
block 11 6261568
block 12 3001282
block 13 3260286
block 14 1773359
block 15 6261568
block 16 185118
block 17 14363
block 19 14363
block 20 28218
block 21 27307
block 22 911
block 23 911
block 25 28218
block 26 14363
block 27 185118
block 28 1902127
block 29 1842643
block 30 59484
block 31 59484
block 33 1902127
block 34 951489
block 36 951489
block 37 1268392
block 38 1228968
block 39 39424
block 40 39424
block 42 1268392
block 43 951489
block 44 950638
block 46 950638
block 47 1778720
block 48 1722993
block 49 55727
block 50 55727
block 52 1778720
block 53 950638
block 54 2087245
block 55 1043341
block 56 1043341
block 57 3512677
block 58 700469
block 60 700469
block 62 700469
block 63 658615
block 64 700469
block 65 638435
block 66 3512677
block 67 2992707
block 68 583195
block 69 583195
block 70 583195
block 71 548345
block 72 583195
block 73 530469
block 74 2992707
block 75 1043341
block 76 1043113
block 77 519736
block 78 116250
block 79 114127
block 80 519736
block 81 1035978
block 82 2956852
block 83 580903
block 84 548844
block 85 2956852
block 86 571239
block 87 532265
block 88 2956852
block 89 1043904
block 90 1043695
block 91 520405
block 92 114383
block 93 112689
block 94 520405
block 95 1037028
block 96 2971230
block 97 578003
block 98 547562
block 99 2971230
block 100 563852
block 101 525374
block 102 2971230
block 103 1043904
block 104 1043904
block 105 3500935
block 106 715400
block 108 715400
block 110 715400
block 111 670972
block 112 715400
block 113 699188
block 114 3500935
block 115 2981239
block 116 591045
block 117 591045
block 118 591045
block 119 555269
block 120 591045
block 121 574450
block 122 2981239
block 123 2087245
block 124 20871
block 125 2087245
block 126 2087241
block 127 1
block 128 5
edge 4 1 1902127
edge 6 1 505
edge 8 1 27296538
edge 9 0 1486927
edge 9 1 7504418
edge 10 0 4774136
edge 10 1 30026820
edge 13 1 1486927
edge 15 1 4174323
edge 16 0 170755
edge 25 0 13855
edge 42 0 316903
edge 52 0 828082
edge 57 1 2812208
edge 62 1 41854
edge 64 1 62034
edge 66 0 519970
edge 67 1 2409512
edge 70 1 34850
edge 72 1 52726
edge 74 0 523371
edge 74 1 2469336
edge 75 0 228
edge 76 1 523377
edge 77 1 403486
edge 78 1 2123
edge 80 0 7135
edge 80 1 512601
edge 82 1 2375949
edge 83 1 32059
edge 85 1 2385613
edge 86 1 38974
edge 88 0 1035978
edge 88 1 1920874
edge 89 0 209
edge 90 1 523290
edge 91 1 406022
edge 92 1 1694
edge 94 0 6667
edge 94 1 513738
edge 96 1 2393227
edge 97 1 30441
edge 99 1 2407378
edge 100 1 38478
edge 102 0 1037028
edge 102 1 1934202
edge 105 1 2785535
edge 110 1 44428
edge 112 1 16212
edge 114 0 519696
edge 115 1 2390194
edge 118 1 35776
edge 120 1 16595
edge 122 0 524208
edge 122 1 2457031
edge 123 1 2066374
edge 125 0 4
edge 126 0 2087240
function _ZN3kel8velunder6Solver10run_periodILb1EEEbv 209940d840792c70
block 0 19
block 1 11129581
block 2 11129581
block 3 3
block 4 11129581
block 5 11129581
block 6 11129581
block 8 33386576
block 9 33386572
block 10 33386090
block 11 202352049
block 12 49112393
block 13 194195146
block 14 33386576
block 15 16153822
block 16 17232754
block 17 9075847
block 18 33386576
block 19 826037
block 20 50548
block 22 50548
block 23 100439
block 24 97256
block 25 3183
block 26 3183
block 28 100439
block 29 50548
block 30 826037
block 31 10303544
block 32 9982034
block 33 321510
block 34 321510
block 36 10303544
block 37 5149831
block 39 5149831
block 40 6866471
block 41 6651457
block 42 215014
block 43 215014
block 45 6866471
block 46 5149831
block 47 5153713
block 49 5153713
block 50 9721258
block 51 9417476
block 52 303782
block 53 303782
block 55 9721258
block 56 5153713
block 57 11129581
block 58 11129566
block 59 5564723
block 60 5564723
block 61 19566700
block 62 3786250
block 64 3786250
block 66 3786250
block 67 3570720
block 68 3786250
block 69 3408329
block 70 19566700
block 71 16767106
block 72 3137481
block 73 3137481
block 74 3137481
block 75 2958177
block 76 3137481
block 77 2814553
block 78 16767106
block 79 5564723
block 80 5564488
block 81 2820279
block 82 625282
block 83 616333
block 84 2820279
block 85 5537286
block 86 16655725
block 87 3192346
block 88 3018515
block 89 16655725
block 90 3150852
block 91 2936783
block 92 16655725
block 93 5564843
block 94 5564653
block 95 2800020
block 96 595568
block 97 588717
block 98 2800020
block 99 5543373
block 100 16734437
block 101 3208895
block 102 3038420
block 103 16734437
block 104 3100109
block 105 2891130
block 106 16734437
block 107 5564843
block 108 5564843
block 109 19508043
block 110 3839066
block 112 3839066
block 114 3839066
block 115 3614915
block 116 3839066
block 117 3731304
block 118 19508043
block 119 16687883
block 120 3204622
block 121 3204622
block 122 3204622
block 123 3020184
block 124 3204622
block 125 3094341
block 126 16687883
block 127 15
block 128 8
block 129 8
block 130 109
block 131 17
block 132 8
block 133 1
block 134 19
block 135 3
block 137 3
block 139 3
block 140 1
block 141 3
block 142 3
block 143 3
block 144 109
block 145 13
block 147 13
block 149 13
block 150 9
block 151 13
block 152 9
block 153 109
block 154 1
block 156 1
block 158 1
block 159 1
block 160 1
block 161 1
block 162 1
block 163 8
block 164 8
block 165 203
block 166 45
block 167 8
block 168 3
block 169 51
block 170 9
block 171 3
block 172 9
block 173 203
block 174 26
block 175 15
block 176 203
block 177 3
block 178 3
block 179 3
block 180 7
block 181 7
block 182 95
block 183 8
block 184 7
block 186 10
block 187 3
block 188 1
block 189 3
block 190 95
block 191 10
block 192 7
block 193 95
block 197 7
block 198 7
block 199 98
block 200 35
block 201 7
block 202 2
block 203 40
block 204 9
block 206 9
block 208 9
block 209 2
block 210 9
block 211 8
block 212 9
block 213 98
block 214 14
block 216 14
block 218 14
block 219 8
block 220 14
block 221 10
block 222 98
block 223 2
block 225 2
block 227 2
block 228 2
block 229 2
block 230 2
block 231 2
block 232 11129581
block 233 111288
block 234 11129581
block 235 11129580
block 236 18
block 237 19
edge 2 0 11129578
edge 6 1 10303544
edge 8 0 4
edge 9 1 482
edge 11 1 153239656
edge 12 0 8156903
edge 12 1 40955490
edge 13 0 25229187
edge 13 1 168965959
edge 16 1 8156907
edge 18 1 22256995
edge 19 0 775489
edge 28 0 49891
edge 45 0 1716640
edge 55 0 4567545
edge 61 1 15780450
edge 66 1 215530
edge 68 1 377921
edge 70 0 2799594
edge 71 1 13629625
edge 74 1 179304
edge 76 1 322928
edge 78 0 2765129
edge 78 1 14001977
edge 79 0 235
edge 80 1 2744209
edge 81 1 2194997
edge 82 1 8949
edge 84 0 27202
edge 84 1 2793077
edge 86 1 13463379
edge 87 1 173831
edge 89 1 13504873
edge 90 1 214069
edge 92 0 5537286
edge 92 1 11118439
edge 93 0 190
edge 94 1 2764633
edge 95 1 2204452
edge 96 1 6851
edge 98 0 21280
edge 98 1 2778740
edge 100 1 13525542
edge 101 1 170475
edge 103 1 13634328
edge 104 1 208979
edge 106 0 5543373
edge 106 1 11191064
edge 109 1 15668977
edge 114 1 224151
edge 116 1 107762
edge 118 0 2820160
edge 119 1 13483261
edge 122 1 184438
edge 124 1 110281
edge 126 0 2744683
edge 126 1 13943200
edge 130 0 92
edge 132 0 7
edge 134 1 16
edge 139 1 2
edge 143 0 1
edge 143 1 2
edge 144 1 96
edge 149 1 4
edge 151 1 4
edge 153 0 8
edge 153 1 101
edge 162 0 1
edge 165 0 158
edge 167 0 5
edge 169 1 42
edge 170 1 6
edge 172 0 3
edge 172 1 6
edge 173 1 177
edge 174 1 11
edge 176 0 8
edge 176 1 195
edge 179 0 3
edge 182 0 87
edge 184 0 7
edge 186 1 7
edge 187 1 2
edge 189 0 1
edge 189 1 2
edge 190 1 85
edge 191 1 3
edge 193 0 7
edge 193 1 88
edge 199 0 63
edge 201 0 5
edge 203 1 31
edge 208 1 7
edge 210 1 1
edge 212 0 4
edge 212 1 5
edge 213 1 84
edge 218 1 6
edge 220 1 4
edge 222 0 7
edge 222 1 91
edge 231 0 2
edge 232 1 11018293
edge 234 0 1
edge 235 0 11129562
function _ZN3kel8velunder6Solver19update_long_clausesEii 4a2a2d043c23eb89
block 0 11129581
block 1 8
block 2 11129581
block 3 7
block 4 11129581
block 5 862
block 6 862
block 7 862
block 8 11129581
block 9 54
block 10 2678
block 11 531
block 12 15
block 13 1
block 14 15
block 15 516
block 16 3
block 17 516
block 18 17
block 19 516
block 20 2678
block 21 54
block 22 52
block 23 11129581
block 24 756214
block 25 170
block 26 15
block 27 15
block 28 15
block 29 1
block 30 15
block 31 15
block 32 170
block 33 30628354
block 34 21718797
block 35 22546
block 36 21718797
block 37 8909557
block 38 3931672
block 39 83833
block 40 3931672
block 41 4977885
block 42 4977885
block 43 4060
block 44 4044
block 45 13731124
block 46 12981319
block 47 8757299
block 48 17031
block 49 16557
block 50 13487
block 51 4977369
block 52 4977369
block 53 4910999
block 54 4918827
block 55 2859228
block 56 2859228
block 57 2816455
block 58 1649158
block 59 1649158
block 60 1627104
block 61 948643
block 62 948643
block 63 938787
block 64 543852
block 65 543852
block 66 539096
block 67 310355
block 68 310355
block 69 307953
block 70 177490
block 71 177490
block 72 176216
block 73 102375
block 74 102375
block 75 101687
block 76 4977369
block 77 4977369
block 78 219943
block 79 4977369
block 80 516
block 81 30628354
block 82 756214
block 83 756214
block 84 11129581
block 85 8
block 86 11129581
block 87 7
block 88 11129581
edge 0 0 11129573
edge 2 0 11129574
edge 4 0 11128719
edge 8 0 11129527
edge 10 1 2147
edge 12 1 14
edge 15 1 513
edge 17 1 499
edge 20 1 1816
edge 21 1 2
edge 23 0 10373367
edge 25 1 155
edge 28 1 14
edge 32 1 116
edge 34 1 21696251
edge 38 1 3847839
edge 43 0 16
edge 45 0 749805
edge 46 0 8007494
edge 46 1 4973825
edge 47 0 4060
edge 47 1 8753239
edge 48 0 474
edge 49 0 13013
edge 49 1 3544
edge 50 0 500
edge 50 1 12987
edge 52 0 66370
edge 53 0 2792858
edge 53 1 2118141
edge 56 0 42773
edge 57 0 1606385
edge 57 1 1210070
edge 59 0 22054
edge 60 0 926589
edge 60 1 700515
edge 62 0 9856
edge 63 0 533996
edge 63 1 404791
edge 65 0 4756
edge 66 0 305599
edge 66 1 233497
edge 68 0 2402
edge 69 0 175088
edge 69 1 132865
edge 71 0 1274
edge 72 0 101101
edge 72 1 75115
edge 74 0 688
edge 75 0 57854
edge 75 1 43833
edge 77 1 4757426
edge 81 1 29872140
edge 84 0 11129573
edge 86 0 11129574
function _ZN3kel8velunder6Solver24long_clause_falls_to_oneEji ce0e465f3b9e94be
block 0 516
block 1 30885
block 2 516
block 3 516
block 4 516
block 5 516
block 6 516
block 7 8731
block 8 1199
block 9 761
block 10 8293
block 11 459
block 12 8731
edge 1 1 30369
edge 7 1 7532
edge 8 1 438
edge 10 0 21
edge 10 1 8272
edge 12 0 516
edge 12 1 8215
unit kel-binary/src/entry_point.cpp
unit kel-binary/src/error_value.cpp
unit kel-binary/src/hyperparameters.cpp
unit kel-challenges/src/random/chacha12.cpp
function _ZN3kel6random17ChaCha12Generator6refillEv 0f984c4af824b041
block 0 1009352
block 1 1009352
block 2 1009352
unit kel-challenges/src/satisfiability/generate_instance.cpp
function _ZN3kel3VecINS0_IiEEEaSEOS2_ a0fe54c5f2a76434
block 0 101
block 1 101
block 2 30
block 3 101
block 4 2875099
block 5 2875099
block 6 2875099
block 8 2875099
block 9 30
block 10 101
block 11 101
edge 1 0 71
edge 3 0 71
edge 8 0 2875069
edge 8 1 30
unit kel-core/src/failure.cpp
unit kel-core/src/json_reader.cpp
unit kel-core/src/json_value.cpp
