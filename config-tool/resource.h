/* QXConfig's resources: the dialog, its controls, the bitmap and the icon.
   Plain defines, so that the resource compiler can read them too. */
#ifndef QXCONFIG_RESOURCE_H
#define QXCONFIG_RESOURCE_H

#define IDI_QXCONFIG 128
#define IDD_QXCONFIG 102
#define IDS_SOCKETS_FAILED 103
#define IDB_QXCONFIG 130

#define IDC_CLOSE 2
#define IDC_START 3
#define IDC_STOP 4
#define IDC_DATASHEET 5
#define IDC_APPLY 1000
#define IDC_ADDRESS 1001
#define IDC_EDIT_CONFIG 1002
#define IDC_VIEW_HELP 1003
#define IDC_VIEW_MANUAL 1004
#define IDC_VIEW_LOG 1005
#define IDC_APPLY_HINT 1006
#define IDC_CANCEL_EDIT 1007
#define IDC_PROGRESS 1009
#define IDC_PROGRESS_TEXT 1010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif
