@echo off
rem Removes the entries that add-to-explorer.cmd put in Explorer's context menu, and the keys
rem above them that were made for them and hold nothing else. Running it twice, or without
rem the entries, does no harm.

setlocal DisableDelayedExpansion
set "script=%~nx0"
setlocal EnableDelayedExpansion

set "classes=HKCU\Software\Classes\Directory"
set "status=0"
call :remove "shell\morvastel.clean"
call :remove "shell\morvastel.preview"
call :remove "Background\shell\morvastel.clean"
call :remove "Background\shell\morvastel.preview"
call :remove_if_empty "!classes!\Background\shell"
call :remove_if_empty "!classes!\Background"
call :remove_if_empty "!classes!\shell"
call :remove_if_empty "!classes!"

if !status! equ 0 echo Explorer's context menu no longer offers morvastel's entries.
if !status! neq 0 echo Some of morvastel's entries could not be removed from the registry.
set "caller=!cmdcmdline!"
if defined caller if /i not "!caller:%script%=!"=="!caller!" pause
exit /b %status%

rem :remove KEY: the entry KEY below the folder classes, with its command, where it exists.
:remove
reg query "!classes!\%~1" >nul 2>&1
if errorlevel 1 exit /b 0
reg delete "!classes!\%~1" /f >nul 2>&1
reg query "!classes!\%~1" >nul 2>&1
if not errorlevel 1 set "status=1"
exit /b 0

rem :remove_if_empty HKCU\KEY: deletes the key where it exists with no value and no subkey:
rem where reg query shows no line but the key's own name.
:remove_if_empty
reg query "%~1" >nul 2>&1
if errorlevel 1 exit /b 0
set "key=%~1"
set "name=HKEY_CURRENT_USER\!key:~5!"
set "others=0"
for /f "delims=" %%l in ('reg query "%~1" 2^>nul') do if /i not "%%l"=="!name!" set /a others+=1
if !others! equ 0 reg delete "%~1" /f >nul 2>&1
exit /b 0
