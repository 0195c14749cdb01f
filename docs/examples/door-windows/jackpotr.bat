@echo off
rem Starts Jackpotter! for one caller in the door folder this file lies in,
rem where jackpotr.exe lies too.
rem %1: the full path of the drop file the BBS wrote for the caller, best
rem its DOOR32.SYS, whose line 2 hands the game the caller's line.
setlocal
cd /d "%~dp0" 2>nul
rem Whether the cd worked is told by what is found here, not by "||" or
rem ERRORLEVEL, which not every cmd.exe sets alike after cd. A start that
rem cannot go on says why in the folder's error log, JackPotr.ERR.
if not exist "%~dp0jackpotr.exe" goto nogame
if not exist jackpotr.exe goto nofolder
rem The caller's line comes from the DOOR32.SYS. Set it only to overrule
rem the drop file:
rem set JACKPOTR_CHANNEL=stdio
rem set JACKPOTR_CHARSET=cp437
rem set JACKPOTR_PACE=9600
rem The visit on the console window the door runs in, with the sysop keys:
rem set JACKPOTR_CONSOLE=CON
jackpotr.exe JACKPOTR.CFG "%~1"
exit /b %ERRORLEVEL%
:nogame
>>"%~dp0JackPotr.ERR" echo Error: jackpotr.bat found no jackpotr.exe in %~dp0 on %DATE% at %TIME%
exit /b 1
:nofolder
>>"%~dp0JackPotr.ERR" echo Error: jackpotr.bat could not change to %~dp0 (it stayed in %CD%) on %DATE% at %TIME%
exit /b 1
