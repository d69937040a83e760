/* SPDX-License-Identifier: Apache-2.0 */
/* Identifiers of the Dorvane dialog: resources, controls and commands.
 *
 * Plain macros on purpose: the Windows host's resource script includes this
 * file as well as C++ code does, and the resource compiler knows no C++. The
 * names avoid every IDC_ macro of windows.h (IDC_ARROW, IDC_HELP, ...) and
 * IDOK/IDCANCEL, which the toolkits define themselves (1 and 2). */
#ifndef DORVANE_CORE_CONTROL_IDS_H_
#define DORVANE_CORE_CONTROL_IDS_H_

/* Resources. */
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_DORVANE_DIALOG 102
#define IDS_SOCKETS_INIT_FAILED 103
#define IDR_MAINFRAME 128

/* System-menu command of the about box (its low four bits are clear). */
#define IDM_ABOUTBOX 0x0010

/* Main dialog, template 102. */
#define IDC_PASSWORD 1000
#define IDC_LOGIN 1001
#define IDC_LOGOUT 1002
#define IDC_DEVICE_ID 1005
#define IDC_GET_INFO 1006
#define IDC_UNIT_NAME 1007
#define IDC_UNIT_NO 1008
#define IDC_USER_NAME 1009
#define IDC_USER_NO 1010
#define IDC_SET_INFO 1011
#define IDC_TIME_SYNC 1012
#define IDC_STORAGE_MODE 1013
#define IDC_BATTERY 1016
#define IDC_RESOLUTION 1036
#define IDC_RESOLUTION_LABEL 1037
#define IDC_OLD_PASSWORD 1038
#define IDC_OLD_PASSWORD_LABEL 1039
#define IDC_NEW_PASSWORD 1040
#define IDC_NEW_PASSWORD_LABEL 1041
#define IDC_CONFIRM_PASSWORD 1042
#define IDC_CONFIRM_PASSWORD_LABEL 1043
#define IDC_MODIFY_PASSWORD 1044
#define IDC_MODIFY_PASSWORD_GROUP 1045
#define IDC_DEVICE_INFO_GROUP 1046
#define IDC_PASSWORD_LABEL 1047
#define IDC_DEVICE_ID_LABEL 1048
#define IDC_USER_NAME_LABEL 1049
#define IDC_USER_NO_LABEL 1050
#define IDC_UNIT_NO_LABEL 1052
#define IDC_BATTERY_LABEL 1053
#define IDC_UNIT_NAME_LABEL 1054
#define IDC_LANGUAGE 1058
#define IDC_LANGUAGE_LABEL 1059

/* Commands that template 102 has no control for, and the boxes they use.
 * Dorvane places them beside their boxes (1015, 1017) and in the extra
 * panel to the right of the template (the rest). */
#define IDC_ID_CODE 1003             /* edit box, read-only: the ID code */
#define IDC_GET_ID_CODE 1004         /* button: read the ID code */
#define IDC_GET_RESOLUTION 1015      /* button beside 1036 */
#define IDC_GET_BATTERY 1017         /* button beside 1016 */
#define IDC_RAW_REQUEST 1020         /* edit box: raw message to send */
#define IDC_SEND_RAW 1021            /* button: send it */
#define IDC_RAW_REPLY 1022           /* edit box, read-only: the reply */
#define IDC_FACE_NAME 1024
#define IDC_FACE_SEX 1025
#define IDC_FACE_BIRTHDAY 1026
#define IDC_FACE_ID_CARD 1027
#define IDC_FACE_MARRIED 1028        /* check box */
#define IDC_FACE_TELEPHONE 1029
#define IDC_FACE_NATIVE_PLACE 1030
#define IDC_SEND_FACE_INFO 1031      /* button */
#define IDC_FACE_ID_CARD_ADDR 1032
#define IDC_FACE_LIVE_ADDR 1033
#define IDC_FACE_EDUCATION 1034
#define IDC_UPLOAD_PHOTO 1035        /* button */

/* Controls of Dorvane's own (ids the template does not use). */
#define IDC_FACE_REMARK 1060         /* edit box: the remark (1037 is the resolution label) */
#define IDC_MORE 1061                /* button: shows or hides the extra panel; the host's alone */
#define IDC_ID_CODE_LABEL 1062
#define IDC_FACE_GROUP 1063
#define IDC_FACE_NAME_LABEL 1064
#define IDC_FACE_SEX_LABEL 1065
#define IDC_FACE_BIRTHDAY_LABEL 1066
#define IDC_FACE_ID_CARD_LABEL 1067
#define IDC_FACE_NATIVE_PLACE_LABEL 1068
#define IDC_FACE_TELEPHONE_LABEL 1069
#define IDC_FACE_ID_CARD_ADDR_LABEL 1070
#define IDC_FACE_LIVE_ADDR_LABEL 1071
#define IDC_FACE_EDUCATION_LABEL 1072
#define IDC_FACE_REMARK_LABEL 1073
#define IDC_RAW_GROUP 1074

/* The recorder chooser and the activity log: the extra panel's second
 * column, which opens by itself when several recorders are attached. */
#define IDC_RECORDER_GROUP 1075
#define IDC_RECORDER_LABEL 1076
#define IDC_RECORDER 1077            /* drop-down list: serial and adb state */
#define IDC_REFRESH_RECORDERS 1078   /* button: list the recorders again */
#define IDC_CONNECTED_LABEL 1079
#define IDC_CONNECTED 1080           /* edit box, read-only: the logged-in recorder */
#define IDC_STATUS 1081              /* label: the last command's outcome */
#define IDC_LOG_GROUP 1082
#define IDC_LOG 1083                 /* several lines, read-only: the activity log */
#define IDC_FLEET_BOARD 1084         /* button: open the fleet board */

#endif /* DORVANE_CORE_CONTROL_IDS_H_ */
