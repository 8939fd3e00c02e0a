@echo off
rem What the context menu's "Clean build outputs with morvastel" runs: it shows the folder and
rem the summary that morvastel-preview.exe gives of it, asks "Delete them? [y/N]", and starts
rem morvastel.exe on the folder only after an answer of exactly y or Y; any other answer
rem deletes nothing and closes the window. Where the preview fails or finds nothing to delete,
rem it asks nothing: the preview's message stays on screen until a key is pressed.
rem
rem   ask-and-clean.cmd FOLDER
rem
rem No text of the folder's name or of the answer is ever placed where cmd reads syntax:
rem wine's cmd puts !variables! in before it parses a command, so that a compared answer
rem such as x" == "x would make its own test true. The answer is compared as a file instead:
rem "set" writes it there as it was typed, and only its size and find.exe look at it.
rem
rem The folder's name comes through the command line of the cmd that runs this script, which
rem has already put in the value of a variable NAME for %NAME% in it (wine's cmd: takes out
rem every % and !): the folder is shown before the question, so that a changed name is seen.

rem The folder and the paths are read before delayed expansion is on, which would eat a "!".
setlocal DisableDelayedExpansion
set "here=%~dp0"
set "folder=%~1"
set "scratch=%TEMP%\morvastel-ask-%RANDOM%%RANDOM%"
set "find=%SystemRoot%\System32\find.exe"
setlocal EnableDelayedExpansion

set "status=0"
if not defined folder goto usage
if not exist "!here!morvastel.exe" goto missing
if not exist "!here!morvastel-preview.exe" goto missing
echo Folder: !folder!
mkdir "!scratch!" 2>nul
if not exist "!scratch!\" goto no_scratch

rem The list goes to a file, only to tell whether it is empty; the preview's summary line and
rem its warnings are on standard error, which stays on screen.
"!here!morvastel-preview.exe" "!folder!" > "!scratch!\list.txt"
set "status=%errorlevel%"
if not "!status!"=="0" goto preview_failed
rem The sizes are read with the scratch folder as the current one: wine's for gives no size
rem for a name that delayed expansion put in.
pushd "!scratch!"
if errorlevel 1 goto no_scratch
set "size="
for %%f in (list.txt) do set "size=%%~zf"
popd
if not defined size goto no_list
if "!size!"=="0" goto nothing

set "morvastel_answer="
set /p "morvastel_answer=Delete them? [y/N] "
if not defined morvastel_answer goto declined
rem "morvastel_answer=", one character and CR LF: 20 bytes.
> "!scratch!\answer.txt" set morvastel_answer
set "yes="
pushd "!scratch!"
if errorlevel 1 goto no_scratch
set "size="
for %%f in (answer.txt) do set "size=%%~zf"
if not "!size!"=="20" goto answered
"!find!" "morvastel_answer=y" < answer.txt > nul
if not errorlevel 1 set "yes=1"
"!find!" "morvastel_answer=Y" < answer.txt > nul
if not errorlevel 1 set "yes=1"
:answered
popd
if not defined yes goto declined

:clean
rd /s /q "!scratch!" 2>nul
rem The cleaner shows its three phases and then waits, until the window is closed.
"!here!morvastel.exe" "!folder!"
exit /b %errorlevel%

:declined
rd /s /q "!scratch!" 2>nul
exit /b 0

:no_list
set "status=1"
:preview_failed
rd /s /q "!scratch!" 2>nul
pause
exit /b %status%

:nothing
rd /s /q "!scratch!" 2>nul
pause
exit /b 0

:no_scratch
echo The answer cannot be kept in !scratch!: nothing is deleted.
pause
exit /b 1

:usage
echo usage: ask-and-clean.cmd FOLDER
echo It previews FOLDER with morvastel-preview.exe and cleans it with morvastel.exe once you
echo answer y. Explorer's context menu runs it once add-to-explorer.cmd has run.
pause
exit /b 2

:missing
echo morvastel.exe and morvastel-preview.exe must stand beside ask-and-clean.cmd in !here!
echo Unpack the whole zip, then run add-to-explorer.cmd there.
pause
exit /b 1
