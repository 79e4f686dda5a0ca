#pragma once

// A small data set for BuildDataSet: one disease, one procedure (exempt), two drugs, of which
// the first's indication names the disease.
inline const char* const kSmallData = R"(
[syoubyoumei]
8830052 | 腰痛症
[sinryoukoui]
111000110 | 初診料
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 胃薬Ｂ
[spine]
620000001 | 腰痛症
[musi]
111000110SI- | 初診料
)";
