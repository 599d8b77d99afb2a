// The framework's own string ids. Their texts live in the application's
// string table beside its own strings, as MFC's live in the resources of the
// program that includes afxres.h: the framework names them by id only.
#pragma once

// A file error that ended a command, shown when the error brings no text of
// its own.
constexpr unsigned AFX_IDP_FAILED_IO_ERROR_READ = 0xF104;
