; The setup program's "is the WebView2 runtime installed?" alone, for the test that compares it with the
; program's own finder: runs silently and writes the library it found (or nothing) to the file named by
; KLANGBRO_RUNTIME_CHECK_ANSWER. /D=<folder> stands for the installed program's folder.
;
; makensis -DOUTFILE=<runtime_check.exe> -DWEBVIEW2_PLACES=<places.nsh> -DPACKAGING=<packaging/windows> runtime_check.nsi

Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
Unicode true
Name "WebView2 runtime check"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Klangbro"

!include "${PACKAGING}/webview2_runtime.nsh"

Section
  Call WebView2Installed
  ReadEnvStr $1 "KLANGBRO_RUNTIME_CHECK_ANSWER"
  FileOpen $2 "$1" w
  FileWriteUTF16LE $2 "$0"
  FileClose $2
SectionEnd
