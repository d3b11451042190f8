/* Ids of the probe dialog (dialog_view_test.rc). */
#define PROBE_DIALOG 200
#define PROBE_EDIT 10
#define PROBE_COMBO 11
#define PROBE_LIST 12
#define PROBE_PROGRESS 13
#define PROBE_CHECK 14
#define PROBE_BUTTON 15
#define PROBE_STATIC 16
