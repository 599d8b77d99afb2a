// The font test's sample: 10 lines of Shift_JIS X0213, each ended by LF.
#pragma once

extern const char SampleText[];
