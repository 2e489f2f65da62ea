# The runs of the velunder module's hot functions on the training workloads (make
# profile, meter/profile/train_profile.cpp): they choose its chord counters.
kel-meter-profile 1
unit bench/solver/bench_entry.cpp
unit kel-algorithms/src/hashing/hash_keys.cpp
unit kel-algorithms/src/hashing/learned_clauses.cpp
function _ZN3kel3VecIhE20extend_uninitializedEm 03a9cbc534c158d9
block 0 8103
block 10 8103
edge 0 1 8103
function _ZN3kel3VecIiE11extend_fromEPKim d5e98b1546236130
block 0 583221
block 1 4
block 3 4
block 4 4
block 6 4
block 7 4
block 9 4
block 10 583217
block 11 583221
block 12 583221
edge 10 1 583217
function _ZN3kel3VecIiE20extend_uninitializedEm 9c719bf075314e25
block 0 11464
block 1 6
block 3 6
block 4 6
block 6 6
block 7 6
block 9 6
block 10 11464
edge 0 1 11458
function _ZN3kel7hashing14LearnedClauses11append_diffEPKimmb 122b738b12db3ca8
block 0 7866
block 1 1532
block 2 7866
block 3 179
block 4 7866
block 5 829
block 6 7866
block 7 7866
block 8 7866
block 9 7866
block 10 204266
block 11 7866
block 12 196400
block 13 204266
block 14 203107
block 15 204266
edge 0 0 1532
edge 0 1 6334
edge 1 1 1532
edge 2 0 179
edge 2 1 7687
edge 3 1 179
edge 4 0 826
edge 4 1 7040
edge 5 0 3
edge 5 1 826
edge 6 1 7866
edge 13 0 186438
edge 13 1 17828
edge 14 0 16669
edge 14 1 186438
edge 15 0 7866
edge 15 1 196400
function _ZN3kel7hashing14LearnedClauses14reduce_changesEv 125eb3a3fbe9cb39
block 0 238
block 1 1
block 2 1
block 3 1
block 4 8
block 5 36
block 6 30
block 7 8
block 8 32
block 9 24
block 10 8
block 11 237
block 12 237
block 13 237
block 14 16014
block 15 237
block 16 126
block 17 237
block 18 207
block 19 237
block 20 819
block 21 237
block 22 233
block 23 237
block 24 258288
block 25 258051
block 26 15168
block 27 237
block 28 237
block 29 237
block 30 128962
block 31 237
block 32 127
block 33 237
block 34 237
block 35 15168
block 36 237
block 37 237
block 38 237
block 39 128962
block 40 237
block 41 127
block 42 237
block 43 237
block 44 960
block 45 15
block 46 15
block 47 15
block 48 87177
block 49 15
block 50 9
block 51 15
block 52 237
block 60 237
block 61 15
block 62 237
block 63 1
block 68 238
block 69 238
block 70 234
block 71 238
block 72 216412
block 73 216277
block 74 41893
block 75 174519
block 76 216412
edge 5 1 6
edge 6 0 2
edge 6 1 28
edge 8 1 8
edge 9 1 24
edge 10 0 1
edge 10 1 7
edge 14 0 237
edge 14 1 15777
edge 15 0 111
edge 17 0 30
edge 17 1 207
edge 20 0 207
edge 20 1 612
edge 21 0 4
edge 23 1 237
edge 26 1 14931
edge 30 0 237
edge 30 1 128725
edge 31 0 110
edge 34 1 237
edge 35 1 14931
edge 39 0 237
edge 39 1 128725
edge 40 0 110
edge 43 0 222
edge 43 1 15
edge 44 1 945
edge 48 0 15
edge 48 1 87162
edge 49 0 6
edge 52 0 237
edge 60 0 222
edge 63 0 1
edge 68 1 238
edge 69 1 4
edge 72 1 135
edge 73 1 174384
edge 76 0 216174
edge 76 1 238
function _ZN3kel7hashing14LearnedClauses15append_keyframeEPKimmb ccfaf3639e00c952
block 0 237
block 1 233
block 2 4
block 4 237
block 5 251
block 6 237
block 7 4
block 8 233
block 9 233
block 10 466
block 11 233
block 12 287390
block 13 171
block 14 287219
block 15 164401
block 17 164401
block 18 195
block 19 164206
block 20 164401
block 21 9887
block 22 164401
block 23 164385
block 24 9057
block 25 9057
block 26 164385
block 27 122818
block 28 38243
block 30 38243
block 31 38
block 32 38205
block 33 38243
block 34 1693
block 35 38243
block 36 84575
block 37 84529
block 38 1792
block 39 1792
block 40 84529
block 41 84575
block 42 287203
block 43 66
block 45 641
block 47 641
block 48 641
block 49 107
block 50 641
block 51 470
block 52 64
block 53 64
block 54 470
block 55 51680
block 57 51680
block 58 4
block 59 51676
block 60 51680
block 61 12
block 62 51680
block 63 237
block 65 237
block 66 237
block 67 237
edge 2 0 4
edge 4 0 235
edge 4 1 2
edge 5 0 16
edge 5 1 235
edge 10 0 233
edge 10 1 233
edge 13 1 171
edge 20 0 9692
edge 20 1 154709
edge 21 0 195
edge 21 1 9692
edge 22 0 16
edge 23 0 155328
edge 25 0 9057
edge 33 0 1655
edge 33 1 36588
edge 34 0 38
edge 34 1 1655
edge 36 0 46
edge 37 0 82737
edge 39 0 1792
edge 42 0 46
edge 42 1 287157
edge 43 0 41
edge 43 1 25
edge 48 0 107
edge 48 1 534
edge 49 1 107
edge 50 0 171
edge 51 0 406
edge 53 0 64
edge 54 1 470
edge 60 0 8
edge 60 1 51672
edge 61 0 4
edge 61 1 8
edge 62 0 25
edge 62 1 51655
function _ZN3kel7hashing14LearnedClauses4growEv 5c26c188edc53c8a
block 0 25
block 1 3
block 2 22
block 3 22
block 6 25
block 7 25
block 9 25
block 10 25
block 11 25
block 12 22
block 13 22
block 14 25
block 19 25
block 20 16592
block 21 12444
block 22 16366
block 23 12444
block 24 16592
edge 3 1 22
edge 9 0 3
edge 9 1 22
edge 11 0 3
edge 20 0 4148
edge 22 1 3922
edge 24 0 22
edge 24 1 16570
function _ZN3kel7hashing14LearnedClauses6Reader4nextEv 34bed4ee1a166687
block 0 3498
block 1 3817
block 2 3497
block 3 192
block 4 191
block 5 192
block 6 192
block 8 192
block 9 384
block 10 192
block 11 192
block 12 54767
block 13 54575
block 14 9520
block 15 9520
block 16 54575
block 17 192
block 18 3320
block 19 3305
block 20 3527
block 21 3305
block 22 3304
block 23 3305
block 24 3305
block 25 3300
block 26 5442
block 27 3305
block 28 3305
block 29 979312
block 30 976155
block 31 926541
block 33 926541
block 34 49614
block 35 23111
block 37 23111
block 38 21543
block 39 18760
block 40 18760
block 41 21543
block 42 26503
block 43 24837
block 44 20659
block 45 20660
block 46 24837
block 47 976155
block 48 3157
block 49 148
block 50 71
block 51 64630
block 53 64630
block 55 74
block 56 3
block 57 1
block 58 1
block 59 3
block 60 3305
block 62 3305
block 63 3498
edge 0 0 1
edge 0 1 3497
edge 1 1 320
edge 2 0 3305
edge 3 0 1
edge 9 1 192
edge 10 1 192
edge 12 0 192
edge 13 0 45055
edge 15 0 9520
edge 16 1 54575
edge 18 1 15
edge 20 1 222
edge 21 0 1
edge 24 0 5
edge 26 0 3300
edge 26 1 2142
edge 28 1 3305
edge 37 0 1568
edge 38 0 2783
edge 40 0 18760
edge 42 0 1666
edge 43 0 4178
edge 45 0 20659
edge 45 1 1
edge 47 0 148
edge 47 1 976007
edge 48 1 3157
edge 49 0 77
edge 50 1 71
edge 53 0 3157
edge 53 1 61473
edge 55 0 71
edge 56 0 2
edge 58 0 1
edge 59 1 3
function _ZN3kel7hashing14LearnedClauses6appendEPKimmb e82d34abc24af547
block 0 8103
block 2 8103
block 3 8099
block 4 237
block 5 7866
block 6 8103
edge 2 0 4
edge 3 0 233
function _ZN3kel7hashing14LearnedClauses6gatherEm 085b20032b72533f
block 0 234
block 1 234
block 2 234
block 3 7964
block 4 9739
block 5 7964
block 6 7909
block 7 7730
block 8 8557
block 9 7730
block 10 7730
block 11 5
block 12 7725
block 13 14193
block 14 7725
block 15 7730
block 16 202002
block 17 194272
block 18 176494
block 19 186126
block 20 194272
block 21 7730
block 22 234
edge 4 1 1775
edge 5 0 7730
edge 6 1 179
edge 8 1 827
edge 13 1 6468
edge 14 1 7725
edge 16 0 7730
edge 17 0 17778
edge 19 0 176494
edge 19 1 9632
edge 20 1 194272
function _ZN3kel7hashing14LearnedClauses9make_roomEm 5bc648661f58e711
block 0 8103
block 1 17
block 2 17
block 4 17
block 5 17
block 7 17
block 8 4
block 9 13
block 10 17
block 11 8103
edge 0 1 8086
function _ZNK3kel7hashing14LearnedClauses13check_changesEPKimm 24388056e6997eb4
block 0 8107
block 1 8098
block 2 252466
block 3 8107
block 4 252466
block 6 8107
block 8 8107
edge 0 1 9
edge 2 0 8098
edge 2 1 244368
unit kel-algorithms/src/satisfiability/velunder/learned.cpp
function _ZN3kel8velunder6Solver21record_learned_clauseEv 34171a4bdb70259c
block 0 8107
block 1 8099
block 2 8107
block 3 4
block 4 4
block 5 4
block 6 4065
block 7 4064
block 8 4064
block 9 4065
block 10 51654
block 11 49
block 13 49
block 14 49
block 16 49
block 17 4
block 18 45
block 19 49
block 20 51654
block 21 8103
block 22 8103
block 23 216471
block 24 176816
block 25 216471
block 26 578941
block 27 203778
block 28 203778
block 29 578941
block 30 208915
block 40 208915
block 41 8107
block 42 4
block 43 8103
block 44 8107
block 45 4
block 46 8103
block 47 8100
block 48 25
block 49 8103
block 50 4046
block 51 16842
block 52 1
block 53 1
block 55 1
block 56 1
block 57 2
block 58 1
block 59 140
block 60 1
block 61 139
block 62 118
block 63 118
block 64 118
block 65 48
block 66 48
block 67 118
block 68 21
block 69 10
block 70 10
block 71 11
block 72 11
block 73 6
block 74 6
block 75 11
block 76 11
block 77 139
block 79 5
block 80 4
block 83 4
block 86 1
block 88 16841
block 89 8103
block 90 8102
block 91 8107
block 92 260569
block 113 8107
edge 0 0 8
edge 6 0 1
edge 9 0 4
edge 9 1 4061
edge 10 1 51605
edge 20 1 47590
edge 23 0 39655
edge 25 0 8103
edge 25 1 208368
edge 26 0 375163
edge 29 0 176816
edge 29 1 402125
edge 30 1 208915
edge 40 1 5137
edge 46 0 3
edge 47 0 22
edge 47 1 8078
edge 49 0 4057
edge 51 1 16841
edge 57 0 1
edge 57 1 1
edge 60 1 1
edge 64 0 70
edge 66 0 48
edge 72 0 5
edge 74 0 6
edge 77 1 139
edge 79 0 1
edge 80 0 4
edge 83 1 4
edge 88 0 4045
edge 88 1 12796
edge 89 1 1
edge 91 0 8107
edge 92 0 8103
edge 92 1 252466
unit kel-algorithms/src/satisfiability/velunder/preprocess_clauses.cpp
function _ZN3kel8velunder23preprocess_clauses_fromERKNS_3VecINS1_IiEEEERS3_mm aac3fe6c89390a0e
block 0 4
block 1 4
block 4 4
block 6 4
block 9 4
block 16 4
block 17 4
block 18 4
block 20 4
block 21 4
block 24 4
block 29 4
block 30 4
block 31 4
block 34 4
block 35 4
block 37 4
block 38 4
block 40 7
block 41 1029478
block 42 1029478
block 45 1029478
block 49 1029478
block 50 45492
block 54 45492
block 55 45492
block 67 45492
block 72 983986
block 73 2951941
block 74 2951941
block 75 2951927
block 76 2951910
block 88 2951910
block 91 2951941
block 92 2951941
block 93 983986
block 94 2951941
block 95 2951941
block 96 2951941
block 97 14
block 101 983972
block 106 983972
block 107 983972
block 108 983972
block 111 983972
block 112 1029478
block 113 14
block 115 1029478
block 116 1029478
block 119 7
block 120 3
block 121 3
block 124 3
block 125 3
block 129 3
block 130 3
block 138 3
block 139 4
block 140 4
block 148 4
block 149 4
block 150 537478
block 151 537478
block 152 537478
block 154 537478
block 155 4
block 157 4
edge 6 1 4
edge 9 0 4
edge 16 1 4
edge 21 0 4
edge 49 0 983986
edge 55 1 45492
edge 72 1 983986
edge 74 1 14
edge 75 1 17
edge 76 1 2951910
edge 92 0 983986
edge 92 1 1967955
edge 96 0 983986
edge 96 1 1967955
edge 97 0 14
edge 106 0 983972
edge 107 1 983972
edge 108 1 983972
edge 112 0 1029464
edge 115 1 983972
edge 115 2 45506
edge 116 0 7
edge 116 1 1029471
edge 119 1 4
edge 129 0 3
edge 130 0 3
edge 138 1 3
edge 139 0 4
edge 140 0 4
edge 148 1 4
edge 154 0 537474
edge 154 1 4
function _ZNK3kel3VecINS0_IiEEE5cloneEv fd82a871fdb37465
block 0 4
block 1 4
block 4 4
block 7 4
block 8 4
block 9 4
block 10 537492
block 11 537492
block 14 537492
block 15 537492
block 19 537492
block 21 537492
edge 21 0 537488
edge 21 1 4
unit kel-algorithms/src/satisfiability/velunder/restart.cpp
function _ZN3kel8velunder6Solver7restartEv bc4e7d265c365976
block 0 1
block 2 1
block 3 1
block 4 1
block 7 1
block 8 1
block 11 1
block 14 1
block 15 1
block 16 1
block 17 1
block 18 1
block 19 3498
block 20 3498
block 21 3497
block 22 3496
block 23 3496
block 26 3496
block 27 3496
block 34 3496
block 36 3496
block 38 3496
block 55 3496
block 63 3496
block 64 3497
block 73 1
block 74 1
block 76 1
block 77 1
block 79 1
block 80 1
block 81 1
block 82 1
block 83 1
block 87 10000
block 88 9688
block 89 312
block 90 312
block 91 312
block 94 10000
block 96 3496
block 97 3496
block 98 1
block 99 1
block 106 1
block 107 10000
block 109 10000
block 111 10000
block 112 1
block 113 1
block 115 1
block 116 1
block 118 1
block 119 1
block 127 1
block 128 1
block 131 10000
block 133 10000
block 134 1
block 135 1
block 136 1
block 144 1
edge 21 0 1
edge 36 0 3496
edge 38 1 3496
edge 55 0 3496
edge 94 0 9999
edge 94 1 1
edge 97 0 1
edge 97 1 3495
edge 106 1 1
edge 107 0 10000
edge 109 0 10000
edge 111 0 9999
edge 111 1 1
edge 118 0 1
edge 119 0 1
edge 127 1 1
edge 131 0 10000
edge 133 0 9999
edge 133 1 1
edge 135 0 1
edge 136 0 1
unit kel-algorithms/src/satisfiability/velunder/setup.cpp
function _ZN3kel3VecINS0_INS_8velunder10WatchEntryEEEEaSEOS4_ ce92a57c7fb775af
block 0 5
block 1 5
block 2 1
block 3 5
block 4 20001
block 5 270
block 6 270
block 8 20001
block 9 1
block 10 5
block 11 5
edge 1 0 4
edge 3 0 4
edge 4 0 19731
edge 8 0 20000
edge 8 1 1
function _ZN3kel3VecINS0_ImEEEaSEOS2_ a9b99a95859e6d04
block 0 5
block 1 5
block 2 1
block 3 5
block 4 20001
block 8 20001
block 9 1
block 10 5
block 11 5
edge 1 0 4
edge 3 0 4
edge 4 0 20001
edge 8 0 20000
edge 8 1 1
function _ZN3kel3VecINS_8velunder10WatchEntryEE8grow_forEm d51718392d904a47
block 0 893
block 2 893
block 3 893
block 5 893
block 6 270
block 7 623
block 8 893
block 9 893
function _ZN3kel3VecIjE11extend_fromEPKjm fb7e752c777ba009
block 0 1071460
block 10 1071460
block 11 1071460
block 12 1071460
edge 10 1 1071460
function _ZN3kel8velunder6Solver11build_stateEONS_3VecINS2_IiEEEE 8ef7917e250036ca
block 0 4
block 2 4
block 3 4
block 4 537478
block 6 537478
block 7 3496
block 8 533982
block 9 537478
block 11 4
block 13 4
block 14 4
block 17 4
block 19 4
block 22 4
block 26 4
block 29 4
block 31 4
block 32 4
block 35 4
block 39 4
block 40 1
block 43 1
block 45 1
block 46 1
block 49 1
block 53 1
block 55 1
block 56 1
block 59 1
block 63 1
block 66 1
block 68 1
block 69 1
block 77 1
block 79 1
block 80 1
block 88 1
block 89 1
block 90 1
block 93 1
block 95 1
block 97 1
block 100 1
block 104 1
block 107 1
block 109 1
block 110 1
block 113 1
block 117 1
block 118 1
block 119 20001
block 122 20001
block 125 20001
block 128 10000
block 129 4
block 130 4
block 131 4
block 132 537478
block 133 3496
block 134 533982
block 135 533982
block 136 1601920
block 138 1601920
block 139 537478
block 140 1
block 141 3
block 142 3
block 150 3
block 151 4
block 152 4
block 153 4
block 154 4
block 156 4
block 157 4
block 160 4
block 162 4
block 164 4
block 167 4
block 171 4
block 172 4
block 173 65000
block 174 4
block 175 4
block 178 4
block 180 4
block 182 4
block 185 4
block 189 4
block 191 4
block 192 4
block 195 4
block 199 4
block 200 4
block 202 4
block 205 4
block 213 4
block 214 4
block 215 4
block 217 4
block 218 4
block 221 4
block 226 4
block 227 4
block 229 4
block 231 4
block 234 4
block 239 4
block 241 4
block 242 537478
block 243 533982
block 244 533982
block 245 1601920
block 246 537478
block 248 537478
block 249 4
block 250 4
block 251 537478
block 252 66557
block 253 52024
block 254 537478
block 256 537478
block 257 4
block 258 4
block 259 1
block 260 4
block 264 4
block 266 4
block 267 4
block 270 4
block 274 4
block 275 4
edge 2 1 4
edge 9 0 4
edge 9 1 537474
edge 17 1 4
edge 19 0 4
edge 32 0 4
edge 39 0 3
edge 46 0 1
edge 56 0 1
edge 68 0 1
edge 69 0 1
edge 79 0 1
edge 80 0 1
edge 95 1 1
edge 97 0 1
edge 110 0 1
edge 119 1 20001
edge 122 1 20001
edge 125 1 20000
edge 128 0 1
edge 128 1 9999
edge 134 1 533982
edge 138 0 533982
edge 138 1 1067938
edge 139 0 4
edge 139 1 537474
edge 141 0 3
edge 142 0 3
edge 154 0 4
edge 162 1 4
edge 164 0 4
edge 173 0 4
edge 173 1 64996
edge 180 1 4
edge 182 0 4
edge 192 0 4
edge 202 1 4
edge 205 0 4
edge 213 1 4
edge 218 0 4
edge 229 1 4
edge 231 0 4
edge 242 1 3496
edge 245 0 533982
edge 245 1 1067938
edge 248 0 537474
edge 248 1 4
edge 251 1 470921
edge 252 1 14533
edge 256 0 537474
edge 256 1 4
edge 258 0 3
edge 267 0 4
function _ZN3kel8velunder6Solver17build_long_clauseEjRKNS_3VecIiEE 3b5d230e84f49007
block 0 3496
block 1 3496
block 2 3496
block 4 3496
block 6 3496
block 7 13417
block 8 6992
block 9 13417
block 10 3496
block 11 158
block 12 92
block 13 3430
block 14 158
block 15 3496
block 16 198
block 17 101
block 18 3399
block 19 198
block 20 3496
block 30 3496
edge 0 1 3496
edge 2 1 3496
edge 4 1 3496
edge 7 0 6425
edge 9 0 9921
edge 10 1 3338
edge 11 1 66
edge 13 0 92
edge 13 1 3338
edge 15 1 3298
edge 16 1 97
edge 18 0 101
edge 18 1 3298
function _ZN3kel8velunder6Solver17take_working_listEv e10eaba4c5ec48a2
block 0 1
block 2 1
block 3 1
block 6 1
block 7 1
block 10 1
block 11 1
block 12 1
block 13 1
block 14 41996
block 15 41996
block 16 41996
block 19 41996
block 21 41996
block 24 41996
block 27 41996
block 31 1
edge 21 1 41996
edge 27 0 41995
function _ZN3kel8velunder6Solver6set_upERNS0_12SearchResultE 62421a6f18ed2351
block 0 3
block 1 3
block 9 3
block 10 3
block 13 3
block 15 3
block 18 3
block 25 3
block 26 3
block 27 3
block 28 60000
block 29 60000
block 30 60000
block 31 60000
block 32 60000
block 33 3
block 37 3
block 38 3
block 40 3
block 41 3
block 43 3
block 44 3
block 45 3
block 46 3
block 49 3
block 51 3
block 54 3
block 61 3
block 62 3
block 63 3
block 66 120000
block 67 120000
block 68 116249
block 69 3751
block 70 3751
block 71 3751
block 74 120000
block 76 120000
block 79 3
block 80 3
block 88 3
edge 15 1 3
edge 18 0 3
edge 25 1 3
edge 32 0 3
edge 32 1 59997
edge 33 0 3
edge 51 1 3
edge 54 0 3
edge 61 1 3
edge 76 0 3
edge 76 1 119997
edge 79 0 3
edge 80 0 3
unit kel-algorithms/src/satisfiability/velunder/solve_challenge.cpp
unit kel-algorithms/src/satisfiability/velunder/step.cpp
function _ZN3kel8velunder6Solver10run_periodILb0EEEbv 86f1f53cc5148e70
block 0 3
block 1 760750
block 2 760749
block 3 760749
block 4 760749
block 6 2282037
block 7 2281744
block 8 14200819
block 9 3546202
block 10 13597136
block 11 2282037
block 12 1136570
block 13 532887
block 14 1678354
block 15 2282037
block 16 76651
block 17 6210
block 19 6210
block 20 12437
block 21 12081
block 22 356
block 23 356
block 25 12437
block 26 6210
block 27 76651
block 28 684098
block 29 662655
block 30 21443
block 31 21443
block 33 684098
block 34 342448
block 36 342448
block 37 456303
block 38 442207
block 39 14096
block 40 14096
block 42 456303
block 43 342448
block 44 341650
block 46 341650
block 47 653009
block 48 632471
block 49 20538
block 50 20538
block 52 653009
block 53 341650
block 54 760749
block 55 380890
block 56 380890
block 57 1385371
block 58 280711
block 60 280711
block 62 280711
block 63 253462
block 64 280711
block 65 252816
block 66 1385371
block 67 1195208
block 68 237485
block 69 237485
block 70 237485
block 71 214021
block 72 237485
block 73 212870
block 74 1195208
block 75 380890
block 76 380755
block 77 191520
block 78 40587
block 79 38811
block 80 191520
block 81 379036
block 82 1173112
block 83 226841
block 84 206563
block 85 1173112
block 86 223317
block 87 200412
block 88 1173112
block 89 379859
block 90 379740
block 91 189786
block 92 40012
block 93 38383
block 94 189786
block 95 378044
block 96 1172505
block 97 226637
block 98 206983
block 99 1172505
block 100 224707
block 101 201692
block 102 1172505
block 103 379859
block 104 379859
block 105 1380829
block 106 282892
block 108 282892
block 110 282892
block 111 254203
block 112 282892
block 113 276036
block 114 1380829
block 115 1189802
block 116 237217
block 117 237217
block 118 237217
block 119 214111
block 120 237217
block 121 230454
block 122 1189802
block 123 760749
block 125 760749
block 126 7607
block 127 760749
block 128 760748
block 129 1
block 130 3
edge 1 1 1
edge 4 1 684098
edge 6 1 293
edge 8 1 10654617
edge 9 0 603683
edge 9 1 2942519
edge 10 0 1678061
edge 10 1 11919075
edge 11 0 1145467
edge 12 1 603683
edge 15 1 1521288
edge 16 0 70441
edge 25 0 6227
edge 42 0 113855
edge 52 0 311359
edge 57 1 1104660
edge 62 1 27249
edge 64 1 27895
edge 66 0 190163
edge 67 1 957723
edge 70 1 23464
edge 72 1 24615
edge 74 0 190727
edge 74 1 1004481
edge 75 0 135
edge 76 1 189235
edge 77 1 150933
edge 78 1 1776
edge 80 0 1719
edge 80 1 189801
edge 82 1 946271
edge 83 1 20278
edge 85 1 949795
edge 86 1 22905
edge 88 0 379036
edge 88 1 794076
edge 89 0 119
edge 90 1 189954
edge 91 1 149774
edge 92 1 1629
edge 94 0 1696
edge 94 1 188090
edge 96 1 945868
edge 97 1 19654
edge 99 1 947798
edge 100 1 23015
edge 102 0 378044
edge 102 1 794461
edge 105 1 1097937
edge 110 1 28689
edge 112 1 6856
edge 114 0 191027
edge 115 1 952585
edge 118 1 23106
edge 120 1 6763
edge 122 0 188832
edge 122 1 1000970
edge 123 0 760749
edge 125 1 753142
edge 127 0 1
edge 128 0 760747
function _ZN3kel8velunder6Solver10run_periodILb1EEEbv 5fb4d9f0252343f0
block 0 1
block 1 50001
block 2 50000
block 4 50000
block 5 50000
block 6 50000
block 8 149992
block 9 149992
block 10 149978
block 11 929564
block 12 237742
block 13 889087
block 14 149992
block 15 73642
block 16 33165
block 17 109515
block 18 149992
block 19 5526
block 20 432
block 22 432
block 23 872
block 24 843
block 25 29
block 26 29
block 28 872
block 29 432
block 30 5526
block 31 44474
block 32 43091
block 33 1383
block 34 1383
block 36 44474
block 37 22362
block 39 22362
block 40 29669
block 41 28713
block 42 956
block 43 956
block 45 29669
block 46 22362
block 47 22112
block 49 22112
block 50 42444
block 51 41141
block 52 1303
block 53 1303
block 55 42444
block 56 22112
block 57 50000
block 58 50000
block 59 25063
block 60 25063
block 61 91220
block 62 19250
block 64 19250
block 66 19250
block 67 17048
block 68 19250
block 69 17267
block 70 91220
block 71 78723
block 72 16203
block 73 16203
block 74 16203
block 75 14324
block 76 16203
block 77 14588
block 78 78723
block 79 25063
block 80 25056
block 81 12619
block 82 2644
block 83 2469
block 84 12619
block 85 24951
block 86 76686
block 87 15209
block 88 13695
block 89 76686
block 90 14434
block 91 12759
block 92 76686
block 93 24937
block 94 24931
block 95 12431
block 96 2793
block 97 2671
block 98 12431
block 99 24802
block 100 76553
block 101 15250
block 102 13636
block 103 76553
block 104 14962
block 105 13243
block 106 76553
block 107 24937
block 108 24937
block 109 90531
block 110 18503
block 112 18503
block 114 18503
block 115 16368
block 116 18503
block 117 18115
block 118 90531
block 119 78005
block 120 16331
block 121 16331
block 122 16331
block 123 14544
block 124 16331
block 125 15933
block 126 78005
block 232 50000
block 234 50000
block 235 500
block 236 50000
block 237 50000
block 239 1
edge 1 1 1
edge 2 0 50000
edge 6 1 44474
edge 9 1 14
edge 11 1 691822
edge 12 0 40477
edge 12 1 197265
edge 13 0 109501
edge 13 1 779586
edge 14 0 76350
edge 15 1 40477
edge 18 1 99992
edge 19 0 5094
edge 28 0 440
edge 45 0 7307
edge 55 0 20332
edge 61 1 71970
edge 66 1 2202
edge 68 1 1983
edge 70 0 12497
edge 71 1 62520
edge 74 1 1879
edge 76 1 1615
edge 78 0 12566
edge 78 1 66157
edge 79 0 7
edge 80 1 12437
edge 81 1 9975
edge 82 1 175
edge 84 0 105
edge 84 1 12514
edge 86 1 61477
edge 87 1 1514
edge 89 1 62252
edge 90 1 1675
edge 92 0 24951
edge 92 1 51735
edge 93 0 6
edge 94 1 12500
edge 95 1 9638
edge 96 1 122
edge 98 0 129
edge 98 1 12302
edge 100 1 61303
edge 101 1 1614
edge 103 1 61591
edge 104 1 1719
edge 106 0 24802
edge 106 1 51751
edge 109 1 72028
edge 114 1 2135
edge 116 1 388
edge 118 0 12526
edge 119 1 61674
edge 122 1 1787
edge 124 1 398
edge 126 0 12411
edge 126 1 65594
edge 232 0 50000
edge 234 1 49500
edge 237 0 50000
function _ZN3kel8velunder6Solver13sweep_watchesERNS_3VecINS0_10WatchEntryEEEi 7e45f94e35397cdd
block 0 457
block 1 457
block 3 457
block 4 19864
block 5 19864
block 6 10888
block 7 19864
block 8 19864
edge 0 1 457
edge 1 1 457
edge 5 0 8976
edge 6 0 10888
edge 8 1 19407
function _ZN3kel8velunder6Solver19update_long_clausesEii 42798af44444fea6
block 0 50000
block 2 50000
block 4 50000
block 8 50000
block 29 50000
block 38 285
block 39 285
block 40 50000
block 42 50000
block 44 50000
block 45 13022
block 46 13022
block 47 6154
block 48 13022
block 49 9316
block 50 9316
block 51 38692
block 52 33236
block 53 9316
block 54 29376
block 55 13022
block 56 13022
block 57 537
block 58 264
block 59 12749
block 60 537
block 61 13022
block 63 13022
edge 0 0 50000
edge 2 0 50000
edge 4 0 50000
edge 8 0 50000
edge 29 0 49715
edge 29 1 285
edge 40 0 50000
edge 42 0 50000
edge 46 0 6868
edge 47 0 6154
edge 48 1 3706
edge 51 0 5456
edge 52 0 23920
edge 54 1 29376
edge 56 1 12485
edge 57 1 273
edge 59 0 264
edge 59 1 12485
edge 63 1 12737
unit kel-binary/src/entry_point.cpp
unit kel-binary/src/error_value.cpp
unit kel-binary/src/hyperparameters.cpp
unit kel-challenges/src/random/chacha12.cpp
function _ZN3kel6random17ChaCha12Generator6refillEv 0f984c4af824b041
block 0 64167
block 1 64167
block 2 64167
unit kel-challenges/src/satisfiability/generate_instance.cpp
function _ZN3kel3VecINS0_IiEEEaSEOS2_ f6115967b30724e3
block 0 19
block 1 19
block 2 8
block 3 19
block 4 1074970
block 5 1074970
block 6 1074970
block 8 1074970
block 9 8
block 10 19
block 11 19
edge 1 0 11
edge 3 0 11
edge 8 0 1074962
edge 8 1 8
unit kel-core/src/failure.cpp
unit kel-core/src/json_reader.cpp
unit kel-core/src/json_value.cpp
unit runtime/metered_allocator.cpp
function _ZN3kel2rt10deallocateEPvmm bcea6c2f6a335598
block 0 1612850
function _ZN3kel2rt8allocateEmm 5959eadd19ecb321
block 0 1612779
block 2 1612779
