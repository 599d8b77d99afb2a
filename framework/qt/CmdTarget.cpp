#include "AfxWin.h"
#include "framework/File.h"

CCmdTarget::CCmdTarget() = default;

CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, nullptr}};
  static const AFX_MSGMAP messageMap = {nullptr, entries};
  return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
  return GetThisMessageMap();
}

bool CCmdTarget::OnCmdMsg(unsigned nID) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry) {
      if (entry->nID != nID) continue;
      // A failure that the command does not handle itself ends the command;
      // the user learns why, and the program goes on. A file's failure as
      // CFile raised it brings no text: the framework's own says what it was.
      try {
        (this->*entry->pfn)();
      } catch (const CFileException& error) {
        error.ReportError(MB_OK, AFX_IDP_FAILED_IO_ERROR_READ);
      }
      return true;
    }
  }
  return false;
}
