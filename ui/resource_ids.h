// Resource ids shared by krvreader.rc and the Win32 user interface. Plain
// macros so that the resource compiler can read them too.
#pragma once

// The program icon has the lowest icon id: Explorer shows that one.
#define IDI_PROGRAM 1
#define IDD_PASSPHRASE 103
#define IDI_NOTE 103
#define IDD_PROGRESS 104

// Controls of the passphrase dialog.
#define IDC_CAPS_NOTE 1003
#define IDC_HIDE_TYPING 1021
#define IDC_PROMPT 1029
#define IDC_PASSPHRASE 1239
#define IDC_BROWSE 2003
#define IDC_OUTPUT_DIR 2252

// Controls of the progress window.
#define IDC_PROGRESS_BAR 100

// String table.
#define IDS_SAVE_FILTER 5043
#define IDS_ENTER_PASSPHRASE 5077
#define IDS_WRONG_PASSPHRASE 5085
#define IDS_CHOOSE_DIRECTORY 5088
#define IDS_CHOOSE_ARCHIVE 5091
