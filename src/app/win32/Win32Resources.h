// Resource ids of the Windows build, shared by the resource script and the shell.
#pragma once

#define kIdProgramIcon 128
#define kIdTitle 128
#define kIdToolbarBitmap 129  // at 100 percent
#define kIdToolbarBitmap150 133
#define kIdToolbarBitmap200 134
#define kIdAboutDialog 130
#define kIdValidationDialog 132

// Controls of the Validation dialog's template.
#define kIdLanguage 1016
#define kIdIdeaTitle 1035
#define kIdParagraph1 1009
#define kIdParagraph2 1010
#define kIdDataTitle 1036
#define kIdHdVol 1018
#define kIdHdVolHex 1034
#define kIdCheckTitle 1037
#define kIdInstruction 1015
#define kIdSessionRecords 1040
#define kIdCheckHdVol 1005
#define kIdCheckRecord 1003
#define kIdCheckValidator 1004
#define kIdVerify 1007
#define kIdAnswer 1006

#ifdef __cplusplus
constexpr int kIdRecord[3] = {1024, 1001, 1008};
constexpr int kIdValidator[3] = {1002, 1012, 1013};
#endif

// The History window's template and controls (the ids the Linux window gives them).
#define kIdHistoryDialog 136
#define kIdHistoryModeA 1101  // modes B and C: 1102, 1103
#define kIdHistoryChart 1104
#define kIdHistoryExport 1105
#define kIdHistoryStatus 1106
#define kIdHistoryModePvt 1116
#define kIdHistoryPages 1107
#define kIdHistoryPeriod 1108
#define kIdHistoryMeasures 1109
#define kIdHistoryComparison 1110
#define kIdHistorySessions 1111
#define kIdHistoryAnswers 1112
#define kIdHistoryExcludeSession 1113
#define kIdHistoryExcludeSeries 1114
#define kIdHistoryBids 1115
#define kIdHistoryPeriodLabel 1117
#define kIdHistoryAnswersLabel 1118
#define kIdHistoryMeasuresLabel 1119  // hidden: the lists' names for a screen reader
#define kIdHistorySessionsLabel 1122
#define kIdHistoryParticipantLabel 1123  // hidden with its list where no participant is kept
#define kIdHistoryParticipant 1124
// The participant's label, asked before the first BIDS export.
#define kIdParticipantDialog 137
#define kIdParticipantAsk 1120
#define kIdParticipantLabel 1121
