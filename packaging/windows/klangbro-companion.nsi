; The per-user setup program: installs without administrator rights under the user's own programs folder
; (%LOCALAPPDATA%\Programs), adds a Start-menu shortcut, registers the uninstaller and the
; klangbro-companion: links for this user only. When Microsoft's WebView2 runtime is missing (looked for where
; and as the program looks for it: webview2_runtime.nsh) it offers to
; fetch Microsoft's Evergreen bootstrapper with the system's own curl.exe and run it (a silent install takes
; the offer); when that is declined or fails it says so and opens Microsoft's page.
; The uninstaller removes the program and nothing of the player's: settings, journal, backups and original
; copies live in other folders and stay.
;
; makensis -DPROGRAM=<klangbro-companion.exe> -DLICENCE_FILES=<licence_files.nsh> -DOUTFILE=<setup.exe>
;          -DVERSION=0.1.0 -DWEBVIEW2_PLACES=<places.nsh from webview2_places.sh> [-DLOADER=<WebView2Loader.dll>]
;          klangbro-companion.nsi
; (make_setup.sh writes licence_files.nsh: one File line per licence, in sorted order, so that two builds of
; one commit are the same bytes; a folder's own order is not.)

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
!insertmacro require LICENCE_FILES
!insertmacro require OUTFILE
!insertmacro require VERSION
!insertmacro require WEBVIEW2_PLACES

!define PRODUCT "Klangbro for your computer"
!define IDENTIFIER "com.klangbro.companion"
!define EXECUTABLE "klangbro-companion.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define URL_SCHEME "klangbro-companion"
!define URL_SCHEME_KEY "Software\Classes\${URL_SCHEME}"
!define WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"
; Microsoft's permanent link to the Evergreen bootstrapper, which installs the runtime that fits the machine.
!define WEBVIEW2_BOOTSTRAPPER "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
; The bootstrapper runs only when Windows finds it signed, and signed by Microsoft.
!define MICROSOFT_SIGNED "$$s = Get-AuthenticodeSignature -LiteralPath $$env:KLANGBRO_BOOTSTRAPPER; if ($$s.Status -eq 'Valid' -and $$s.SignerCertificate.Subject -like 'CN=Microsoft Corporation,*') { exit 0 } else { exit 1 }"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Klangbro"
BrandingText "${PRODUCT} ${VERSION}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "${__FILEDIR__}/webview2_runtime.nsh"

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
LangString OfferWebView2 ${LANG_ENGLISH} "${PRODUCT} shows its window with the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nMicrosoft offers it free of charge. Shall the setup program fetch Microsoft's installer for it from Microsoft's site and install it now?"
LangString OfferWebView2 ${LANG_SWEDISH} "Klangbro för datorn visar sitt fönster med Microsoft Edge WebView2 Runtime, som inte är installerad på den här datorn.$\r$\n$\r$\nMicrosoft erbjuder den gratis. Ska installationsprogrammet hämta Microsofts installationsprogram för den från Microsofts webbplats och installera den nu?"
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

; Fetches Microsoft's Evergreen bootstrapper with the system's curl.exe (Windows 10 1803 and later), checks
; its signature and runs it silently. $0 is "" afterwards when the runtime is still missing.
Function FetchWebView2
  InitPluginsDir
  StrCpy $1 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
  DetailPrint "Fetching Microsoft's WebView2 Runtime installer: ${WEBVIEW2_BOOTSTRAPPER}"
  nsExec::ExecToLog '"$SYSDIR\curl.exe" --fail --location --silent --show-error --proto =https --max-time 600 --output "$1" "${WEBVIEW2_BOOTSTRAPPER}"'
  Pop $2
  ${If} $2 != 0
    DetailPrint "The installer could not be fetched (curl: $2)"
    StrCpy $0 ""
    Return
  ${EndIf}
  System::Call 'kernel32::SetEnvironmentVariable(t "KLANGBRO_BOOTSTRAPPER", t r1)'
  nsExec::ExecToLog `"$SYSDIR\WindowsPowerShell\v1.0\powershell.exe" -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "${MICROSOFT_SIGNED}"`
  Pop $2
  ${If} $2 != 0
    DetailPrint "The installer is not signed by Microsoft: it is not run"
    Delete "$1"
    StrCpy $0 ""
    Return
  ${EndIf}
  DetailPrint "Installing the Microsoft Edge WebView2 Runtime"
  ExecWait '"$1" /silent /install' $2
  Delete "$1"
  ${If} $2 != 0
    DetailPrint "Microsoft's installer ended with $2"
  ${EndIf}
  Call WebView2Installed
FunctionEnd

Section "Program"
  SetOutPath "$INSTDIR"
  File "/oname=${EXECUTABLE}" "${PROGRAM}"
!ifdef LOADER
  File "/oname=WebView2Loader.dll" "${LOADER}"
!endif
  SetOutPath "$INSTDIR\licences"
  !include "${LICENCE_FILES}"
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
    MessageBox MB_YESNO|MB_ICONQUESTION "$(OfferWebView2)" /SD IDYES IDNO webview2_declined
    Call FetchWebView2
    webview2_declined:
  ${EndIf}
  ${If} $0 == ""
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
