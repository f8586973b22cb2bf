; The per-user setup program: installs without administrator rights under the user's own programs folder
; (%LOCALAPPDATA%\Programs), adds a Start-menu shortcut, registers the uninstaller and the
; klangbro-companion: links for this user only, and says so when Microsoft's WebView2 runtime is missing.
; The uninstaller removes the program and nothing of the player's: settings, journal, backups and original
; copies live in other folders and stay.
;
; makensis -DPROGRAM=<klangbro-companion.exe> -DLICENCES=<folder> -DOUTFILE=<setup.exe> -DVERSION=0.1.0
;          [-DLOADER=<WebView2Loader.dll>] klangbro-companion.nsi

Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!macro require NAME
  !ifndef ${NAME}
    !error "define ${NAME} (-D${NAME}=...)"
  !endif
!macroend
!insertmacro require PROGRAM
!insertmacro require LICENCES
!insertmacro require OUTFILE
!insertmacro require VERSION

!define PRODUCT "Klangbro for your computer"
!define IDENTIFIER "com.klangbro.companion"
!define EXECUTABLE "klangbro-companion.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define URL_SCHEME "klangbro-companion"
!define URL_SCHEME_KEY "Software\Classes\${URL_SCHEME}"
; Microsoft's documented registration of the WebView2 runtime, per machine and per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Klangbro"
BrandingText "${PRODUCT} ${VERSION}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${__FILEDIR__}/../../config/windows/klangbro-companion.ico"
!define MUI_UNICON "${__FILEDIR__}/../../config/windows/klangbro-companion.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXECUTABLE}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Swedish"

LangString NoWebView2 ${LANG_ENGLISH} "${PRODUCT} shows its window with the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nMicrosoft offers it free of charge; its page opens in your browser now. Install it before you start the program."
LangString NoWebView2 ${LANG_SWEDISH} "Klangbro för datorn visar sitt fönster med Microsoft Edge WebView2 Runtime, som inte är installerad på den här datorn.$\r$\n$\r$\nMicrosoft erbjuder den gratis; dess sida öppnas nu i din webbläsare. Installera den innan du startar programmet."
LangString ShortcutName ${LANG_ENGLISH} "${PRODUCT}"
LangString ShortcutName ${LANG_SWEDISH} "Klangbro för datorn"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Klangbro"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Klangbro"

Function .onInit
  SetShellVarContext current
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Whether Microsoft's WebView2 runtime is registered for the machine or for this user.
Function WebView2Installed
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
FunctionEnd

Section "Program"
  SetOutPath "$INSTDIR"
  File "/oname=${EXECUTABLE}" "${PROGRAM}"
!ifdef LOADER
  File "/oname=WebView2Loader.dll" "${LOADER}"
!endif
  SetOutPath "$INSTDIR\licences"
  File /r "${LICENCES}\*"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\$(ShortcutName).lnk" "$INSTDIR\${EXECUTABLE}" "" "$INSTDIR\${EXECUTABLE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Klangbro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXECUTABLE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Links from the site: the program receives the whole link as its one argument and checks it itself.
  WriteRegStr HKCU "${URL_SCHEME_KEY}" "" "URL:${PRODUCT}"
  WriteRegStr HKCU "${URL_SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${URL_SCHEME_KEY}\DefaultIcon" "" '"$INSTDIR\${EXECUTABLE}",0'
  WriteRegStr HKCU "${URL_SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\${EXECUTABLE}" "%1"'

  Call WebView2Installed
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    DetailPrint "The Microsoft Edge WebView2 Runtime is missing: ${WEBVIEW2_PAGE}"
    ${IfNot} ${Silent}
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(NoWebView2)"
      ExecShell "open" "${WEBVIEW2_PAGE}"
    ${EndIf}
  ${EndIf}
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\${EXECUTABLE}"
  Delete "$INSTDIR\WebView2Loader.dll"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Klangbro for your computer.lnk"
  Delete "$SMPROGRAMS\Klangbro för datorn.lnk"
  DeleteRegKey HKCU "${URL_SCHEME_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
