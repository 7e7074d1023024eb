// Resource numbers of the CALS header dialogs: templates, controls, texts, button pictures and the
// two stored grid layouts (type "GXLAYOUT"). Included by the program's resource script.
#pragma once

#define IDD_CALSHEADER 124
#define IDD_CALSSPEC 1539

#define IDC_CALS_GRID 101
#define IDC_CALS_RESTORE 1165
#define IDC_CALS_NEXT 1166
#define IDC_CALS_DIR 1167
#define IDC_CALS_EXT 1168
#define IDC_CALS_START 1169
#define IDC_CALS_EDITSPEC 1170
#define IDC_CALS_SAVE 1171
#define IDC_CALS_SPEC 1173
#define IDC_CALS_ADDSPEC 1174
#define IDC_CALS_DELETESPEC 1175
#define IDC_CALS_SLIDER 1177
#define IDC_CALS_PREVIOUS 1178
#define IDC_CALS_CURRENT 1179
#define IDC_CALS_COUNT 1181

#define IDS_CALS_SPEC_ERROR 233
#define IDS_CALS_FIELD 321
#define IDS_CALS_VALUE 322
#define IDS_CALS_DEFAULT_SPEC 323
#define IDS_CALS_NEW_SPEC 324
#define IDS_CALS_BAD_CHAR 325
#define IDS_CALS_SPEC_EXISTS 326
#define IDS_CALS_DELETE_SPEC 327
#define IDS_CALS_CANNOT_WRITE 331

#define IDB_CALS_PREVIOUS 328
#define IDB_CALS_NEXT 329

#define IDR_CALS_HEADER_LAYOUT 325
#define IDR_CALS_SPEC_LAYOUT 326
