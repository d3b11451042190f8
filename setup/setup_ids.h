/* Dialog templates and control ids of QX-install and QX-uninst, shared by
   the resource scripts and the wizards' logic (plain defines, so that the
   resource compiler reads them too). */
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC -1
#endif

#define IDD_SETUP_WIZARD 102
#define IDD_UNINSTALL_WIZARD 103
#define IDB_WIZARD_PICTURE 110

/* QX-install */
#define IDC_SETUP_EXIT 2
#define IDC_SETUP_PREV 1000
#define IDC_SETUP_NEXT 1002
#define IDC_SETUP_LICENSE 1003
#define IDC_SETUP_FINISH 1004
#define IDC_SETUP_AGREE 1005
#define IDC_SETUP_ENTRY 1006
#define IDC_SETUP_LABEL 1007
#define IDC_SETUP_PAGE_TEXT 1008
#define IDC_SETUP_ENCODING 1012
#define IDC_SETUP_LANGUAGE 1016

/* QX-uninst */
#define IDC_UNINST_FINISH 1
#define IDC_UNINST_CANCEL 2
#define IDC_UNINST_PREV 1000
#define IDC_UNINST_NEXT 1001
#define IDC_UNINST_PAGE_TEXT 1002
#define IDC_UNINST_CONFIRM 1003
