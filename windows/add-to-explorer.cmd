@echo off
rem Adds two entries to Explorer's context menu of every folder and of a folder's background,
rem for the current user only (no administrator rights):
rem   "Clean build outputs with morvastel"  runs morvastel.exe on the folder
rem   "Preview what morvastel deletes"      runs morvastel-preview.exe on the folder
rem The entries start the programs that stand beside this script: after moving the folder,
rem run it again. Running it twice does no harm; remove-from-explorer.cmd takes them away.

rem The folder is read before delayed expansion is on, which would eat a "!" in its name.
setlocal DisableDelayedExpansion
set "here=%~dp0"
set "script=%~nx0"
setlocal EnableDelayedExpansion

set "status=0"
if not exist "!here!morvastel.exe" goto missing
if not exist "!here!morvastel-preview.exe" goto missing

set "classes=HKCU\Software\Classes\Directory"
call :add "shell\morvastel.clean" "Clean build outputs with morvastel" morvastel.exe folder
if errorlevel 1 goto failed
call :add "shell\morvastel.preview" "Preview what morvastel deletes" morvastel-preview.exe folder
if errorlevel 1 goto failed
call :add "Background\shell\morvastel.clean" "Clean build outputs with morvastel" morvastel.exe background
if errorlevel 1 goto failed
call :add "Background\shell\morvastel.preview" "Preview what morvastel deletes" morvastel-preview.exe background
if errorlevel 1 goto failed
echo Explorer's context menu of folders now offers "Clean build outputs with morvastel" and
echo "Preview what morvastel deletes", with the programs in !here!
echo On Windows 11 they are under "Show more options".
goto done

:missing
echo morvastel.exe and morvastel-preview.exe must stand beside !script! in !here!
echo Unpack the whole zip, then run !script! there.
set "status=1"
goto done

:failed
echo The entries could not be written to the registry; remove-from-explorer.cmd removes what
echo was written.
set "status=1"
goto done

rem :add KEY TEXT PROGRAM folder|background: the entry KEY below the folder classes, showing
rem TEXT and running PROGRAM from this folder on the folder clicked on (Explorer's %%1) or on
rem the folder whose background was clicked (%%V). The command is built in a variable and used
rem through delayed expansion only, so that the folder's name is never read as cmd syntax;
rem reg reads \" as a quote.
:add
set "argument=%%1"
if "%~4"=="background" set "argument=%%V"
set "command=\"!here!%~3\" \"!argument!\""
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
