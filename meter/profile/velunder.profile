# The runs of the module's hot functions on the training workloads (make profile,
# meter/profile/train_profile.cpp): they choose its chord counters.
kel-meter-profile 1
unit kel-algorithms/src/hashing/hash_keys.cpp
unit kel-algorithms/src/hashing/learned_clauses.cpp
function _ZN3kel3VecIhE20extend_uninitializedEm 03a9cbc534c158d9
block 0 132058
block 10 132058
edge 0 1 132058
function _ZN3kel3VecIiE11extend_fromEPKim d5e98b1546236130
block 0 159930
block 1 24
block 3 24
block 4 24
block 6 24
block 7 24
block 9 24
block 10 159906
block 11 159930
block 12 159930
edge 10 1 159906
function _ZN3kel3VecIiE20extend_uninitializedEm 9c719bf075314e25
block 0 238357
block 1 62
block 3 62
block 4 62
block 6 62
block 7 62
block 9 62
block 10 238357
edge 0 1 238295
function _ZN3kel7hashing14LearnedClauses11append_diffEPKimmb 122b738b12db3ca8
block 0 118873
block 1 3077
block 2 118873
block 3 451
block 4 118873
block 5 8033
block 6 118873
block 7 118873
block 8 118873
block 9 118873
block 10 1514114
block 11 118873
block 12 1395241
block 13 1514114
block 14 1476992
block 15 1514114
edge 0 0 3077
edge 0 1 115796
edge 1 1 3077
edge 2 0 451
edge 2 1 118422
edge 3 1 451
edge 4 0 8031
edge 4 1 110842
edge 5 0 2
edge 5 1 8031
edge 6 1 118873
edge 13 0 1356633
edge 13 1 157481
edge 14 0 120359
edge 14 1 1356633
edge 15 0 118873
edge 15 1 1395241
function _ZN3kel7hashing14LearnedClauses14reduce_changesEv 125eb3a3fbe9cb39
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
block 24 1799411
block 25 1786949
block 26 797568
block 27 12462
block 28 12462
block 29 12462
block 30 890359
block 31 12462
block 32 6231
block 33 12462
block 34 12462
block 35 797568
block 36 12462
block 37 12462
block 38 12462
block 39 890359
block 40 12462
block 41 6231
block 42 12462
block 43 12462
block 44 21568
block 45 337
block 46 337
block 47 337
block 48 124845
block 49 337
block 50 158
block 51 337
block 52 12462
block 60 12462
block 61 337
block 62 12462
block 63 772
block 64 397
block 65 658
block 66 261
block 67 397
block 68 13259
block 69 13259
block 70 12950
block 71 13259
block 72 1271792
block 73 1265697
block 74 541638
block 75 730154
block 76 1271792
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
edge 23 1 12462
edge 26 1 785106
edge 30 0 12462
edge 30 1 877897
edge 31 0 6231
edge 34 1 12462
edge 35 1 785106
edge 39 0 12462
edge 39 1 877897
edge 40 0 6231
edge 43 0 12125
edge 43 1 337
edge 44 1 21231
edge 48 0 337
edge 48 1 124508
edge 49 0 179
edge 52 0 12462
edge 60 0 12125
edge 63 0 375
edge 65 1 397
edge 66 1 261
edge 68 0 25
edge 68 1 13234
edge 69 1 309
edge 72 1 6095
edge 73 1 724059
edge 76 0 1258558
edge 76 1 13234
function _ZN3kel7hashing14LearnedClauses15append_keyframeEPKimmb ccfaf3639e00c952
block 0 13185
block 1 13161
block 2 24
block 4 13185
block 5 12182
block 6 13185
block 7 24
block 8 13161
block 9 13161
block 10 25833
block 11 13161
block 12 1912398
block 13 9415
block 14 1902983
block 15 1301298
block 17 1301298
block 18 10894
block 19 1290404
block 20 1301298
block 21 526999
block 22 1301298
block 23 1299846
block 24 507565
block 25 507691
block 26 1299846
block 27 601685
block 28 237721
block 30 237721
block 31 2240
block 32 235481
block 33 237721
block 34 90076
block 35 237721
block 36 363964
block 37 361670
block 38 90256
block 39 90308
block 40 361670
block 41 363964
block 42 1901531
block 43 3770
block 45 37971
block 47 37971
block 48 37971
block 49 20112
block 50 37971
block 51 28556
block 52 13920
block 53 13924
block 54 28556
block 55 127569
block 57 127569
block 58 51
block 59 127518
block 60 127569
block 61 1429
block 62 127569
block 63 13185
block 65 13185
block 66 13185
block 67 13185
edge 2 0 24
edge 4 0 12174
edge 4 1 1011
edge 5 0 8
edge 5 1 12174
edge 10 0 13161
edge 10 1 12672
edge 13 1 9415
edge 20 0 516263
edge 20 1 785035
edge 21 0 10736
edge 21 1 516263
edge 22 0 1452
edge 23 0 792281
edge 25 0 507565
edge 25 1 126
edge 33 0 87984
edge 33 1 149737
edge 34 0 2092
edge 34 1 87984
edge 36 0 2294
edge 37 0 271414
edge 39 0 90256
edge 39 1 52
edge 42 0 2294
edge 42 1 1899237
edge 43 0 1910
edge 43 1 1860
edge 48 0 20099
edge 48 1 17872
edge 49 0 13
edge 49 1 20099
edge 50 0 9415
edge 51 0 14636
edge 53 0 13920
edge 53 1 4
edge 54 1 28556
edge 60 0 1393
edge 60 1 126176
edge 61 0 36
edge 61 1 1393
edge 62 0 1860
edge 62 1 125709
function _ZN3kel7hashing14LearnedClauses4growEv 5c26c188edc53c8a
block 0 47
block 1 5
block 2 42
block 3 42
block 6 47
block 7 47
block 9 47
block 10 47
block 11 47
block 12 42
block 13 42
block 14 47
block 19 47
block 20 55216
block 21 41412
block 22 53911
block 23 41412
block 24 55216
edge 3 1 42
edge 9 0 5
edge 9 1 42
edge 11 0 5
edge 20 0 13804
edge 22 1 12499
edge 24 0 42
edge 24 1 55174
function _ZN3kel7hashing14LearnedClauses6Reader4nextEv 34bed4ee1a166687
block 0 106816
block 1 119576
block 2 106797
block 3 11247
block 4 11228
block 5 11247
block 6 11247
block 8 11247
block 9 22294
block 10 11247
block 11 11247
block 12 1308730
block 13 1297483
block 14 487573
block 15 487573
block 16 1297483
block 17 11247
block 18 95798
block 19 95550
block 20 102148
block 21 95550
block 22 95531
block 23 95550
block 24 95550
block 25 95459
block 26 150558
block 27 95550
block 28 95550
block 29 16028073
block 30 15942109
block 31 14768044
block 33 14768044
block 34 1174065
block 35 559787
block 37 559787
block 38 516879
block 39 462102
block 40 462134
block 41 516879
block 42 614278
block 43 566510
block 44 486780
block 45 486814
block 46 566510
block 47 15942109
block 48 85964
block 49 9586
block 50 4874
block 51 1125664
block 53 1125664
block 55 5296
block 56 422
block 57 241
block 58 241
block 59 422
block 60 95550
block 62 95550
block 63 106816
edge 0 0 19
edge 0 1 106797
edge 1 1 12779
edge 2 0 95550
edge 3 0 19
edge 9 1 11047
edge 10 1 11247
edge 12 0 11247
edge 13 0 809910
edge 15 0 487573
edge 16 1 1297483
edge 18 1 248
edge 20 1 6598
edge 21 0 19
edge 24 0 91
edge 26 0 95459
edge 26 1 55099
edge 28 1 95550
edge 37 0 42908
edge 38 0 54777
edge 40 0 462102
edge 40 1 32
edge 42 0 47768
edge 43 0 79730
edge 45 0 486780
edge 45 1 34
edge 47 0 9586
edge 47 1 15932523
edge 48 1 85964
edge 49 0 4712
edge 50 1 4874
edge 53 0 85964
edge 53 1 1039700
edge 55 0 4874
edge 56 0 181
edge 58 0 241
edge 59 1 422
function _ZN3kel7hashing14LearnedClauses6appendEPKimmb e82d34abc24af547
block 0 132058
block 2 132058
block 3 132034
block 4 13185
block 5 118873
block 6 132058
edge 2 0 24
edge 3 0 13161
function _ZN3kel7hashing14LearnedClauses6gatherEm 085b20032b72533f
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
block 10 119098
block 11 106
block 12 118992
block 13 193642
block 14 118992
block 15 119098
block 16 1516342
block 17 1397244
block 18 1239755
block 19 1285820
block 20 1397244
block 21 119098
block 22 13235
edge 0 0 25
edge 4 1 15294
edge 5 0 119098
edge 6 1 451
edge 8 1 8051
edge 13 1 74650
edge 14 1 118992
edge 16 0 119098
edge 17 0 157489
edge 19 0 1239755
edge 19 1 46065
edge 20 1 1397244
function _ZN3kel7hashing14LearnedClauses9make_roomEm 5bc648661f58e711
block 0 132058
block 1 169
block 2 169
block 4 169
block 5 169
block 7 169
block 8 24
block 9 145
block 10 169
block 11 132058
edge 0 1 131889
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
function _ZN3kel8velunder6Solver21record_learned_clauseEv 26e340b344825027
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
block 13 268
block 14 268
block 16 268
block 17 24
block 18 244
block 19 268
block 20 125229
block 21 132135
block 22 132135
block 23 1289391
block 24 1090051
block 25 1289391
block 26 7482063
block 27 1638761
block 28 1638761
block 29 7482063
block 30 1685973
block 40 1685973
block 41 132159
block 42 101
block 43 132058
block 44 132159
block 45 101
block 46 132058
block 47 132053
block 48 47
block 49 132058
block 50 41322
block 51 126640
block 52 74
block 53 74
block 55 74
block 56 74
block 57 128
block 58 74
block 59 6734
block 60 69
block 61 6665
block 62 5769
block 63 5769
block 64 5766
block 65 2382
block 66 2382
block 67 5766
block 68 896
block 69 323
block 70 323
block 71 573
block 72 571
block 73 261
block 74 261
block 75 571
block 76 573
block 77 6662
block 78 5
block 79 924
block 80 855
block 81 602
block 82 602
block 83 855
block 84 4
block 86 71
block 87 3
block 88 126566
block 89 132058
block 90 131984
block 91 132159
block 92 1811202
edge 0 0 125
edge 6 0 1
edge 9 0 24
edge 9 1 10301
edge 10 1 124961
edge 20 1 114905
edge 23 0 199340
edge 25 0 132135
edge 25 1 1157256
edge 26 0 5843302
edge 29 0 1090051
edge 29 1 6392012
edge 30 1 1685973
edge 40 1 47212
edge 46 0 5
edge 47 0 42
edge 47 1 132011
edge 49 0 90736
edge 51 1 126566
edge 57 0 74
edge 57 1 54
edge 60 1 69
edge 63 0 3
edge 64 0 3384
edge 66 0 2382
edge 71 0 2
edge 72 0 310
edge 74 0 261
edge 77 0 2
edge 77 1 6660
edge 78 0 2
edge 78 1 3
edge 79 0 69
edge 80 0 253
edge 82 0 602
edge 83 1 855
edge 84 1 1
edge 87 1 3
edge 88 0 41248
edge 88 1 85318
edge 89 1 74
edge 92 0 132058
edge 92 1 1679144
unit kel-algorithms/src/satisfiability/velunder/preprocess_clauses.cpp
function _ZN3kel8velunder23preprocess_clauses_fromERKNS_3VecINS1_IiEEEERS3_mm 3bb3abf2321dc0b0
block 0 24
block 1 24
block 4 24
block 6 24
block 9 24
block 16 24
block 17 24
block 18 24
block 20 24
block 21 24
block 24 24
block 29 24
block 30 24
block 33 24
block 35 24
block 37 24
block 38 24
block 39 24
block 42 24
block 43 24
block 45 2200880
block 46 2200880
block 49 2200880
block 50 2200880
block 54 2200880
block 57 2200880
block 59 24
block 60 24
block 61 29
block 62 2728354
block 63 2728354
block 66 2728354
block 70 2728354
block 71 1673380
block 75 1673380
block 76 1673380
block 88 1673380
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
block 133 2728354
block 134 26
block 136 2728354
block 137 2728354
block 140 29
block 141 5
block 142 5
block 145 5
block 146 5
block 150 5
block 151 5
block 159 5
block 160 24
block 161 24
block 169 24
block 170 24
block 171 2200854
block 172 2200854
block 173 2200854
block 175 2200854
block 176 24
block 178 24
edge 6 1 24
edge 9 0 24
edge 16 1 24
edge 21 0 24
edge 54 1 2200880
edge 57 0 24
edge 57 1 2200856
edge 61 1 29
edge 70 0 1054974
edge 76 1 1673380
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
edge 133 0 2728328
edge 136 1 1054948
edge 136 2 1673406
edge 137 0 29
edge 137 1 2728325
edge 140 1 24
edge 150 0 5
edge 151 0 5
edge 159 1 5
edge 160 0 24
edge 161 0 24
edge 169 1 24
edge 175 0 2200830
edge 175 1 24
unit kel-algorithms/src/satisfiability/velunder/restart.cpp
function _ZN3kel8velunder6Solver17take_working_listEv e10eaba4c5ec48a2
block 0 19
block 1 18
block 2 1
block 3 1
block 6 1
block 7 1
block 10 1
block 11 1
block 12 1
block 13 1
block 14 39992
block 15 39992
block 16 39992
block 19 39992
block 21 39992
block 24 39992
block 27 39992
block 31 19
edge 21 1 39992
edge 27 0 39991
function _ZN3kel8velunder6Solver7restartEv 587ac0c34a1d1848
block 0 19
block 2 19
block 3 19
block 4 19
block 7 19
block 8 19
block 11 19
block 14 19
block 15 19
block 16 19
block 17 19
block 18 19
block 19 106816
block 20 106816
block 21 106797
block 22 106753
block 23 106753
block 26 106753
block 27 106753
block 34 106753
block 36 106753
block 57 106753
block 60 106753
block 61 106797
block 70 19
block 71 19
block 73 19
block 74 19
block 76 19
block 77 19
block 78 19
block 79 19
block 80 19
block 84 190000
block 85 184060
block 86 5940
block 87 5940
block 88 5940
block 91 190000
block 93 106753
block 94 106753
block 95 19
block 96 19
block 105 19
block 106 19
block 107 19
block 109 19
block 110 19
block 112 19
block 113 19
block 121 19
block 122 19
block 125 190000
block 127 190000
block 128 19
block 129 19
block 137 19
edge 21 0 44
edge 36 1 106753
edge 57 0 106753
edge 91 0 189981
edge 91 1 19
edge 94 0 19
edge 94 1 106734
edge 112 0 19
edge 113 0 19
edge 121 1 19
edge 125 0 190000
edge 127 0 189981
edge 127 1 19
edge 128 0 19
edge 129 0 19
unit kel-algorithms/src/satisfiability/velunder/setup.cpp
function _ZN3kel3VecINS0_INS_8velunder10WatchEntryEEEEaSEOS4_ ce92a57c7fb775af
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
function _ZN3kel3VecINS0_ImEEEaSEOS2_ a9b99a95859e6d04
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
function _ZN3kel3VecINS_8velunder10WatchEntryEE8grow_forEm d51718392d904a47
block 0 326342
block 2 326342
block 3 326342
block 5 326342
block 6 101494
block 7 224848
block 8 326342
block 9 326342
function _ZN3kel3VecIjE20extend_uninitializedEm 8a8d80fab15db8cb
block 0 2200854
block 10 2200854
edge 0 1 2200854
function _ZN3kel8velunder6Solver11build_stateEONS_3VecINS2_IiEEEE dde264596f7de2e1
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
block 17 24
block 19 24
block 22 24
block 26 24
block 29 24
block 31 24
block 32 24
block 35 24
block 39 24
block 40 19
block 43 19
block 45 19
block 46 19
block 49 19
block 53 19
block 56 19
block 58 19
block 59 19
block 62 19
block 66 19
block 67 19
block 70 19
block 72 19
block 74 19
block 77 19
block 81 19
block 83 19
block 84 19
block 87 19
block 91 19
block 92 19
block 93 19
block 94 190000
block 95 24
block 96 24
block 97 24
block 98 2200854
block 99 913426
block 100 1287428
block 101 1287428
block 102 3862714
block 104 3862714
block 105 2200854
block 106 19
block 107 5
block 108 5
block 116 5
block 117 24
block 118 24
block 119 24
block 120 24
block 122 24
block 123 24
block 126 24
block 128 24
block 130 24
block 133 24
block 137 24
block 138 24
block 139 165000
block 140 24
block 141 24
block 144 24
block 146 24
block 148 24
block 151 24
block 155 24
block 157 24
block 158 24
block 161 24
block 165 24
block 166 24
block 168 24
block 171 24
block 179 24
block 180 24
block 181 24
block 183 24
block 184 24
block 187 24
block 192 24
block 193 24
block 195 24
block 197 24
block 200 24
block 205 24
block 207 24
block 208 2200854
block 209 1287428
block 210 1287428
block 211 3862714
block 212 2200854
block 214 2200854
block 215 24
block 216 24
block 217 2200854
block 218 161157
block 219 127735
block 220 2200854
block 222 2200854
block 223 24
block 224 9
block 225 4
block 226 9
block 230 9
block 232 9
block 233 9
block 236 9
block 240 9
block 241 24
edge 2 1 24
edge 9 0 24
edge 9 1 2200830
edge 17 1 24
edge 19 0 24
edge 32 0 24
edge 39 0 5
edge 46 0 19
edge 59 0 19
edge 72 1 19
edge 74 0 19
edge 84 0 19
edge 94 0 19
edge 94 1 189981
edge 100 1 1287428
edge 104 0 1287428
edge 104 1 2575286
edge 105 0 24
edge 105 1 2200830
edge 107 0 5
edge 108 0 5
edge 120 0 24
edge 128 1 24
edge 130 0 24
edge 139 0 24
edge 139 1 164976
edge 146 1 24
edge 148 0 24
edge 158 0 24
edge 168 1 24
edge 171 0 24
edge 179 1 24
edge 184 0 24
edge 195 1 24
edge 197 0 24
edge 208 1 913426
edge 211 0 1287428
edge 211 1 2575286
edge 214 0 2200830
edge 214 1 24
edge 217 1 2039697
edge 218 1 33422
edge 222 0 2200830
edge 222 1 24
edge 223 1 15
edge 224 0 5
edge 233 0 9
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
function _ZN3kel8velunder6Solver17build_long_clauseEjRKNS_3VecIiEE c256c9445b92580a
block 0 913426
block 2 913426
block 4 913426
block 5 913426
block 7 913426
block 9 913426
block 19 913426
edge 2 1 913426
edge 5 1 913426
edge 7 1 913426
function _ZN3kel8velunder6Solver22make_long_clause_listsERKNS_3VecINS2_IiEEEE feccf5c4e43b6c2e
block 0 19
block 3 19
block 6 19
block 8 19
block 9 19
block 10 19
block 13 19
block 15 1673380
block 16 913426
block 17 3604597
block 18 1826852
block 19 2691171
block 20 913426
block 21 913426
block 24 913426
block 25 913426
block 29 913426
block 30 1673380
block 31 19
block 32 19
block 40 19
block 42 19
block 43 19
block 51 19
block 52 19
block 53 19
block 55 19
block 56 19
block 58 19
block 59 380019
block 62 380019
block 63 16453
block 64 16453
block 66 380019
block 69 380019
block 72 380019
block 76 380019
block 79 380019
edge 15 0 759954
edge 16 1 913426
edge 17 0 1777745
edge 18 0 913426
edge 18 1 913426
edge 19 1 2691171
edge 21 1 913426
edge 30 0 19
edge 30 1 1673361
edge 31 0 19
edge 32 0 19
edge 42 0 19
edge 43 0 19
edge 62 0 363566
edge 66 1 380019
edge 72 0 380019
edge 76 1 380019
edge 79 1 380000
function _ZN3kel8velunder6Solver6set_upERNS0_12SearchResultE aaae0acd77a11c69
block 0 5
block 1 5
block 9 5
block 10 5
block 13 5
block 15 5
block 17 5
block 20 5
block 24 5
block 25 140000
block 27 140000
block 29 140000
block 30 5
block 31 5
block 33 5
block 34 5
block 36 5
block 37 5
block 38 5
block 39 5
block 42 5
block 44 5
block 47 5
block 54 5
block 55 5
block 56 5
block 59 140000
block 60 140000
block 61 135623
block 62 4377
block 63 4377
block 64 4377
block 67 140000
block 69 140000
block 72 5
block 73 5
block 81 5
edge 15 1 5
edge 17 0 5
edge 24 1 5
edge 25 0 140000
edge 27 0 140000
edge 29 0 139995
edge 29 1 5
edge 44 1 5
edge 47 0 5
edge 54 1 5
edge 69 0 5
edge 69 1 139995
edge 72 0 5
edge 73 0 5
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
function _ZN3kel8velunder6Solver24long_clause_falls_to_oneEji dfd9e869c6fad1e8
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
block 13 459
block 14 459
block 16 459
block 17 288
block 18 171
block 19 459
block 20 8731
edge 1 1 30369
edge 7 1 7532
edge 8 1 438
edge 10 0 21
edge 10 1 8272
edge 20 0 516
edge 20 1 8215
unit kel-binary/src/entry_point.cpp
unit kel-binary/src/error_value.cpp
unit kel-binary/src/hyperparameters.cpp
unit kel-challenges/src/random/chacha12.cpp
function _ZN3kel6random17ChaCha12Generator6refillEv 0f984c4af824b041
block 0 1009352
block 1 1009352
block 2 1009352
unit kel-challenges/src/satisfiability/generate_instance.cpp
function _ZN3kel3VecINS0_IiEEEaSEOS2_ f6115967b30724e3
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
unit runtime/metered_allocator.cpp
function _ZN3kel2rt10deallocateEPvmm bcea6c2f6a335598
block 0 5194869
function _ZN3kel2rt10reallocateEPvmmm d9df13ac845e81f3
block 0 225427
block 2 225427
function _ZN3kel2rt8allocateEmm 5959eadd19ecb321
block 0 5194514
block 2 5194514
