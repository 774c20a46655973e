; The Windows installer, for every user of the machine: kbr_dorin.exe into Program
; Files, a Start menu shortcut for all users and an uninstaller. Nothing goes into
; the installing user's profile: the program keeps each user's records in that
; user's %APPDATA%\kbr_dorin, which it makes when first started.
; makensis -DVERSION=... -DEXE=... -DICON=... -DNOTICES=... -DOUT=... kbr_dorin.nsi
Target amd64-unicode  ; a 64-bit installer for the 64-bit program
!include "MUI2.nsh"

Name "kbr_dorin ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\kbr_dorin"
InstallDirRegKey HKLM "Software\kbr_dorin" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kbr_dorin"

Section "kbr_dorin"
  SetOutPath "$INSTDIR"
  File "/oname=kbr_dorin.exe" "${EXE}"
  File "/oname=third-party-notices.txt" "${NOTICES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\kbr_dorin" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "kbr_dorin - test and train your reaction"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kbr_dorin.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; The shortcut starts the program in its own folder, as Explorer does; it finds
  ; no records there and keeps them in the user's %APPDATA%\kbr_dorin.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\kbr_dorin.lnk" "$INSTDIR\kbr_dorin.exe" "" "$INSTDIR\kbr_dorin.exe" 0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\kbr_dorin.lnk"
  Delete "$INSTDIR\kbr_dorin.exe"
  Delete "$INSTDIR\third-party-notices.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\kbr_dorin"
  ; The records in each user's %APPDATA%\kbr_dorin are the user's and stay.
SectionEnd
