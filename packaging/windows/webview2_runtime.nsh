; Whether the WebView2 runtime that the program can use is on this computer, asked where and as the program's
; own finder asks (src/shell/runtime_search.cpp): first the fixed-version folder that
; WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names (never Edge's own browser folder; relative to the program's folder;
; its library's file version at least the oldest runtime), then for every channel the folder that Edge's
; updater registered (the EBWebView value of the client-state key, 32-bit view), the machine's before the
; user's, whose name must be a version of at least the oldest runtime and which must hold the library.
; The places themselves come from the program's header, through the generated file WEBVIEW2_PLACES names.
;
; Call WebView2Installed: $0 (and WebView2Library) is the library found, "" when there is none.

!include "LogicLib.nsh"
!include "WordFunc.nsh"
!include "${WEBVIEW2_PLACES}"

Var /GLOBAL WebView2Library
Var /GLOBAL wv2_folder
Var /GLOBAL wv2_key
Var /GLOBAL wv2_text
Var /GLOBAL wv2_path
Var /GLOBAL wv2_i
Var /GLOBAL wv2_j
Var /GLOBAL wv2_c
Var /GLOBAL wv2_d
Var /GLOBAL wv2_parts
Var /GLOBAL wv2_digits
Var /GLOBAL wv2_result
Var /GLOBAL wv2_high
Var /GLOBAL wv2_low

; wv2_text, a folder, becomes its last name (separators at its end do not count).
Function WebView2LastName
  ${Do}
    StrCpy $wv2_c $wv2_text 1 -1
    ${If} $wv2_c == "\"
    ${OrIf} $wv2_c == "/"
      StrCpy $wv2_text $wv2_text -1
    ${Else}
      ${ExitDo}
    ${EndIf}
  ${Loop}
  StrLen $wv2_i $wv2_text
  ${DoWhile} $wv2_i > 0
    IntOp $wv2_i $wv2_i - 1
    StrCpy $wv2_c $wv2_text 1 $wv2_i
    ${If} $wv2_c == "\"
    ${OrIf} $wv2_c == "/"
      IntOp $wv2_i $wv2_i + 1
      StrCpy $wv2_text $wv2_text "" $wv2_i
      ${ExitDo}
    ${EndIf}
  ${Loop}
FunctionEnd

; wv2_text stays when it is four dot-separated numbers and nothing else, else it is emptied.
Function WebView2CheckVersion
  StrCpy $wv2_i 0
  StrCpy $wv2_parts 1
  StrCpy $wv2_digits 0
  ${Do}
    StrCpy $wv2_c $wv2_text 1 $wv2_i
    ${If} $wv2_c == ""
      ${ExitDo}
    ${EndIf}
    IntOp $wv2_i $wv2_i + 1
    ${If} $wv2_c == "."
      ${If} $wv2_digits == 0
      ${OrIf} $wv2_parts == 4
        StrCpy $wv2_text ""
        Return
      ${EndIf}
      IntOp $wv2_parts $wv2_parts + 1
      StrCpy $wv2_digits 0
      ${Continue}
    ${EndIf}
    StrCpy $wv2_j 0
    ${Do}
      StrCpy $wv2_d "0123456789" 1 $wv2_j
      ${If} $wv2_d == ""
      ${OrIf} $wv2_d == $wv2_c
        ${ExitDo}
      ${EndIf}
      IntOp $wv2_j $wv2_j + 1
    ${Loop}
    ${If} $wv2_d == ""
      StrCpy $wv2_text ""
      Return
    ${EndIf}
    IntOp $wv2_digits $wv2_digits + 1
  ${Loop}
  ${If} $wv2_parts != 4
  ${OrIf} $wv2_digits == 0
    StrCpy $wv2_text ""
  ${EndIf}
FunctionEnd

; wv2_result: 1 when the version in wv2_text is a runtime the program can call (neither 0.0.0.0, which means
; "not installed", nor older than the oldest), else 0.
Function WebView2RecentEnough
  StrCpy $wv2_result 0
  ${VersionCompare} $wv2_text "0.0.0.0" $wv2_d
  ${If} $wv2_d == 0
    Return
  ${EndIf}
  ${VersionCompare} $wv2_text "${WEBVIEW2_OLDEST}" $wv2_d
  ${If} $wv2_d != 2
    StrCpy $wv2_result 1
  ${EndIf}
FunctionEnd

; wv2_result: 1 when wv2_path is a file (not a folder), else 0.
Function WebView2IsFile
  StrCpy $wv2_result 0
  ${If} ${FileExists} "$wv2_path"
    ${IfNot} ${FileExists} "$wv2_path\*.*"
      StrCpy $wv2_result 1
    ${EndIf}
  ${EndIf}
FunctionEnd

; The fixed-version folder: WebView2Library is its library when that is a runtime new enough.
Function WebView2AskFixedFolder
  ReadEnvStr $wv2_folder "${WEBVIEW2_FIXED_VARIABLE}"
  ${If} $wv2_folder == ""
    Return
  ${EndIf}
  ; Edge's own browser folder, in any case and with either slash.
  StrCpy $wv2_text ""
  StrCpy $wv2_i 0
  ${Do}
    StrCpy $wv2_c $wv2_folder 1 $wv2_i
    ${If} $wv2_c == ""
      ${ExitDo}
    ${EndIf}
    ${If} $wv2_c == "/"
      StrCpy $wv2_c "\"
    ${EndIf}
    StrCpy $wv2_text "$wv2_text$wv2_c"
    IntOp $wv2_i $wv2_i + 1
  ${Loop}
  StrLen $wv2_j "${WEBVIEW2_EDGE_BROWSER}"
  StrCpy $wv2_i 0
  ${Do}
    StrCpy $wv2_c $wv2_text $wv2_j $wv2_i
    StrLen $wv2_d $wv2_c
    ${If} $wv2_d < $wv2_j
      ${ExitDo}
    ${EndIf}
    ${If} $wv2_c == "${WEBVIEW2_EDGE_BROWSER}"
      Return
    ${EndIf}
    IntOp $wv2_i $wv2_i + 1
  ${Loop}
  ; A relative folder is the program's folder's: a drive and a root ("C:\"), or two separators, make it whole.
  StrCpy $wv2_c $wv2_text 1 1
  StrCpy $wv2_d $wv2_text 1 2
  StrCpy $wv2_i $wv2_text 2
  ${If} $wv2_c == ":"
  ${AndIf} $wv2_d == "\"
    StrCpy $wv2_path $wv2_folder
  ${ElseIf} $wv2_i == "\\"
    StrCpy $wv2_path $wv2_folder
  ${Else}
    StrCpy $wv2_c $wv2_text 1
    ${If} $wv2_c == "\"
      StrCpy $wv2_i $INSTDIR 2
      StrCpy $wv2_path "$wv2_i$wv2_folder"
    ${Else}
      StrCpy $wv2_path "$INSTDIR\$wv2_folder"
    ${EndIf}
  ${EndIf}
  StrCpy $wv2_path "$wv2_path\${WEBVIEW2_LIBRARY}"
  Call WebView2IsFile
  ${If} $wv2_result == 0
    Return
  ${EndIf}
  ClearErrors
  GetDLLVersion "$wv2_path" $wv2_high $wv2_low
  ${If} ${Errors}
    Return
  ${EndIf}
  IntOp $wv2_i $wv2_high >>> 16
  IntOp $wv2_j $wv2_high & 0xFFFF
  IntOp $wv2_c $wv2_low >>> 16
  IntOp $wv2_d $wv2_low & 0xFFFF
  StrCpy $wv2_text "$wv2_i.$wv2_j.$wv2_c.$wv2_d"
  Call WebView2RecentEnough
  ${If} $wv2_result == 1
    StrCpy $WebView2Library $wv2_path
  ${EndIf}
FunctionEnd

; The folder read from the registry into wv2_folder: WebView2Library is its library when it is a runtime.
Function WebView2JudgeRegistered
  ${If} $wv2_folder == ""
    Return
  ${EndIf}
  StrCpy $wv2_text $wv2_folder
  Call WebView2LastName
  Call WebView2CheckVersion
  ${If} $wv2_text == ""
    Return
  ${EndIf}
  Call WebView2RecentEnough
  ${If} $wv2_result == 0
    Return
  ${EndIf}
  StrCpy $wv2_path "$wv2_folder\${WEBVIEW2_LIBRARY}"
  Call WebView2IsFile
  ${If} $wv2_result == 1
    StrCpy $WebView2Library $wv2_path
  ${EndIf}
FunctionEnd

!macro WEBVIEW2_ASK_CHANNEL NAME GUID
  StrCpy $wv2_key "${WEBVIEW2_CLIENT_STATE}${GUID}"
  ${If} $WebView2Library == ""
    ReadRegStr $wv2_folder HKLM $wv2_key "${WEBVIEW2_FOLDER_VALUE}"
    Call WebView2JudgeRegistered
  ${EndIf}
  ${If} $WebView2Library == ""
    ReadRegStr $wv2_folder HKCU $wv2_key "${WEBVIEW2_FOLDER_VALUE}"
    Call WebView2JudgeRegistered
  ${EndIf}
!macroend

Function WebView2Installed
  StrCpy $WebView2Library ""
  Call WebView2AskFixedFolder
  ; Edge's updater is a 32-bit program: its machine-wide keys are in the 32-bit view.
  SetRegView 32
  !insertmacro WEBVIEW2_EACH_CHANNEL WEBVIEW2_ASK_CHANNEL
  SetRegView default
  StrCpy $0 $WebView2Library
FunctionEnd
