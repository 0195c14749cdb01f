@echo off
rem Starts Jackpotter! for one caller in the door folder this file lies in.
rem %1: the full path of the drop file the BBS wrote for the caller, best
rem its DOOR32.SYS, whose line 2 hands the game the caller's line.
setlocal
cd /d "%~dp0" || exit /b 1
rem The caller's line comes from the DOOR32.SYS. Set it only to overrule
rem the drop file:
rem set JACKPOTR_CHANNEL=stdio
rem set JACKPOTR_CHARSET=cp437
rem set JACKPOTR_PACE=9600
rem The visit on the console window the door runs in, with the sysop keys:
rem set JACKPOTR_CONSOLE=CON
jackpotr.exe JACKPOTR.CFG "%~1"
exit /b %ERRORLEVEL%
