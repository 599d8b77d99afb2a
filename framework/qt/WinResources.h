// The window resources that the framework reads, in the shapes a Windows
// resource compiler stores them: dialog templates (DIALOGEX), icon groups and
// the version. The application's resources (res/) are written in these
// shapes; the framework holds none of its own and finds the application's
// through the lookups it is handed at start.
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

// Positions and sizes are in dialog units; the framework turns them into
// pixels from the template font.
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

// An icon group holds the same picture at the sizes a window system asks for
// (a big icon for the task switcher, a small one for the title bar).
struct IconImage {
  int width;
  int height;
  const char* const* xpm;  // the picture as XPM source lines, 16 colours
};

struct IconGroup {
  unsigned id;
  const IconImage* images;
  std::size_t imageCount;
};

// The version resource: what the desktop shows about the program.
struct VersionInfo {
  unsigned short fileVersion[4];  // also the product version
  const char* versionText;
  const char* fileDescription;  // the main dialog's caption, and what the Help command shows
};

// The application's window resources. Each lookup answers nullptr for an id
// it does not hold; a lookup or version left empty is a resource the
// application does not have.
struct AfxWinResources {
  const DialogTemplate* (*findDialog)(unsigned id) = nullptr;
  const IconGroup* (*findIconGroup)(unsigned id) = nullptr;
  const VersionInfo* version = nullptr;
};

// Hands the framework the application's window resources, as its string
// table is handed over (AfxSetStringTable): at start, before the first
// window is built.
void AfxSetWinResources(const AfxWinResources& resources);
const AfxWinResources& AfxGetWinResources();
