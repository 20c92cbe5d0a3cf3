@echo off
rem LOGIN.BAT - a login script for the NETLOGON share (\\server\NETLOGON).
rem prask.exe and USER.CMD lie beside it; %~dp0 is their folder, whether
rem Windows started the script from \\server\NETLOGON or from a drive mapped
rem to the share. It brings each user's USER.INI (in the roaming profile,
rem APPDATA) in line with USER.CMD.
setlocal
rem USER.CMD names the user as %USER%; Windows calls it USERNAME.
set "USER=%USERNAME%"
set "INI=%APPDATA%\USER.INI"
rem A new user has no USER.INI yet: /n makes it from the lines of USER.CMD.
set "NEW="
if not exist "%INI%" set "NEW=/n"
rem /b keeps the file as it was in USER.bak; /v1 lets prask say what failed.
"%~dp0prask.exe" /! /v1 /b %NEW% "%INI%" "%~dp0USER.CMD"
rem "if errorlevel N" holds for the status N and every status above it:
rem the highest comes first.
if errorlevel 4 goto internal
if errorlevel 3 goto notdone
if errorlevel 1 goto stopped
echo %INI% is up to date.
goto end
:internal
echo prask stopped on an internal error; %INI% is as it was.
goto end
:notdone
echo %INI% was not updated (see the message above).
goto end
:stopped
echo prask stopped before %INI% was updated.
:end
endlocal
