// Resource ids of Pellorin. The string table's lookup is ResFindString
// (StringTable.h), which a program hands the framework at start.
#pragma once

// String table.
#define IDS_TTF_WRITE_FAILED 1
#define IDS_TTF_CREATE_FAILED 2
#define IDS_BDF_OPEN_FAILED 3
#define IDS_READING_FILE 6
#define IDS_ADDING_GLYPH 7
#define IDS_PRESS_CONVERT 8
#define IDS_CONVERSION_DONE 9
// Shown by the font test above its frame when its face is not installed.
#define IDS_FACE_NOT_INSTALLED 30
// The kinds of file that the file chooser of a name field offers.
#define IDS_BDF_FILE_FILTER 31
#define IDS_TTF_FILE_FILTER 32
// Shown when the output would replace one of the inputs.
#define IDS_OUTPUT_IS_INPUT 40

// Dialog templates.
#define IDD_MAIN 102
#define IDD_FONT_TEST 129

// Icon group.
#define IDI_APP 128

// Controls.
#define IDC_CONVERT 1000
#define IDC_EXIT 1001
#define IDC_MESSAGE 1002
#define IDC_ROMAN_BDF 1003
#define IDC_KATAKANA_BDF 1004
#define IDC_PLANE1_BDF 1005
#define IDC_PLANE2_BDF 1006
#define IDC_TTF_FILE 1007
#define IDC_FONT_TEST 1008

// The version resource's text and numbers are the project's version, which
// CMake writes into res/Version.h (VersionInfo.h holds the resource).
