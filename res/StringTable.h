// Pellorin's string table, which a program hands the framework when it
// starts (AfxSetStringTable): the UTF-8 text of string `id`, or nullptr when
// the table has none. It holds the framework's own strings (framework/AfxRes.h)
// beside the program's (Resource.h).
#pragma once

const char* ResFindString(unsigned id);
