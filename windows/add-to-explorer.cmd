@echo off
rem Adds two entries to Explorer's context menu of every folder and of a folder's background,
rem for the current user only (no administrator rights):
rem   "Clean build outputs with morvastel"  runs ask-and-clean.cmd on the folder, which shows
rem                                         the preview's summary and cleans only once the
rem                                         user answers y
rem   "Preview what morvastel deletes"      runs morvastel-preview.exe on the folder
rem The entries start what stands beside this script: after moving the folder, run it again.
rem Running it twice does no harm; remove-from-explorer.cmd takes them away.

rem The folder is read before delayed expansion is on, which would eat a "!" in its name.
setlocal DisableDelayedExpansion
set "here=%~dp0"
set "script=%~nx0"
rem cmd by its full path: by its bare name it would be looked for in the folder clicked on too.
set "cmd=%SystemRoot%\System32\cmd.exe"
setlocal EnableDelayedExpansion

set "status=0"
if not exist "!here!morvastel.exe" goto missing
if not exist "!here!morvastel-preview.exe" goto missing
if not exist "!here!ask-and-clean.cmd" goto missing

set "classes=HKCU\Software\Classes\Directory"
call :add "shell\morvastel.clean" "Clean build outputs with morvastel" clean folder
if errorlevel 1 goto failed
call :add "shell\morvastel.preview" "Preview what morvastel deletes" preview folder
if errorlevel 1 goto failed
call :add "Background\shell\morvastel.clean" "Clean build outputs with morvastel" clean background
if errorlevel 1 goto failed
call :add "Background\shell\morvastel.preview" "Preview what morvastel deletes" preview background
if errorlevel 1 goto failed
echo Explorer's context menu of folders now offers "Clean build outputs with morvastel" and
echo "Preview what morvastel deletes", with the programs in !here!
echo On Windows 11 they are under "Show more options".
goto done

:missing
echo morvastel.exe, morvastel-preview.exe and ask-and-clean.cmd must stand beside !script!
echo in !here!
echo Unpack the whole zip, then run !script! there.
set "status=1"
goto done

:failed
echo The entries could not be written to the registry; remove-from-explorer.cmd removes what
echo was written.
set "status=1"
goto done

rem :add KEY TEXT clean|preview folder|background: the entry KEY below the folder classes,
rem showing TEXT and running ask-and-clean.cmd or morvastel-preview.exe from this folder on the
rem folder clicked on (Explorer's %%1) or on the folder whose background was clicked (%%V).
rem The command is built in a variable and used through delayed expansion only, so that the
rem folder's name is never read as cmd syntax; reg reads \" as a quote. The script's cmd runs
rem no AutoRun command (/d) and leaves a "!" in the folder's name alone (/v:off).
:add
set "argument=%%1"
if "%~4"=="background" set "argument=%%V"
set "command=\"!here!morvastel-preview.exe\" \"!argument!\""
if "%~3"=="clean" set "command=\"!here!ask-and-clean.cmd\" \"!argument!\""
if "%~3"=="clean" set "command=\"!cmd!\" /d /v:off /s /c \"!command!\""
reg add "!classes!\%~1" /ve /t REG_SZ /d "%~2" /f >nul
if errorlevel 1 exit /b 1
reg add "!classes!\%~1\command" /ve /t REG_SZ /d "!command!" /f >nul
if errorlevel 1 exit /b 1
exit /b 0

:done
rem Started from Explorer, the window would close before anyone could read it.
set "caller=!cmdcmdline!"
if defined caller if /i not "!caller:%script%=!"=="!caller!" pause
exit /b %status%
