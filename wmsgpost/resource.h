/* Resource and control ids of wmsgpost's dialog, shared by wmsgpost.rc and
   the controller. Plain #defines: the resource compiler reads this too. */
#ifndef WMSGPOST_RESOURCE_H
#define WMSGPOST_RESOURCE_H

#define IDD_WMSGPOST_DIALOG 102
#define IDR_MAINFRAME 128

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define IDC_FACILITY 1000
#define IDC_SEVERITY 1001
#define IDC_SEND_TO 1003
#define IDC_MESSAGE 1004
#define IDC_SEND 1005
#define IDC_LAST_MESSAGE 1009

#endif
