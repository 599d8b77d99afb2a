// Dialog templates as data: what a Windows resource compiler would store for
// a DIALOGEX statement. Positions and sizes are in dialog units; the dialog
// framework turns them into pixels from the template font.
#pragma once

#include <cstddef>
#include <cstdint>

// Window and control styles, with the values Windows gives them, so a
// template reads like its resource script.
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;
constexpr std::uint32_t DS_SETFONT = 0x0040;
constexpr std::uint32_t DS_MODALFRAME = 0x0080;
constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr std::uint32_t BS_GROUPBOX = 0x0007;
constexpr std::uint32_t BS_TYPEMASK = 0x000F;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr std::uint32_t ES_READONLY = 0x0800;
constexpr std::uint32_t SS_LEFT = 0x0000;

// The id of a control that no code addresses.
constexpr int IDC_STATIC = -1;

// The predefined window classes a template names.
enum class ControlClass { Button, Edit, Static };

struct DialogControl {
  int id;
  ControlClass windowClass;
  std::uint32_t style;  // WS_ and class styles
  short x, y, cx, cy;
  const char* text;  // UTF-8; "&" marks the access key of a button
};

struct DialogTemplate {
  unsigned id;
  std::uint32_t style;
  std::uint32_t exStyle;
  short x, y, cx, cy;
  const char* caption;
  unsigned short pointSize;
  unsigned short weight;  // FW_ value; 0 is the default weight
  bool italic;
  unsigned char charSet;  // 1 is DEFAULT_CHARSET
  const char* faceName;
  const DialogControl* controls;
  std::size_t controlCount;
};

// The template `id`, or nullptr when there is none.
const DialogTemplate* ResFindDialog(unsigned id);
