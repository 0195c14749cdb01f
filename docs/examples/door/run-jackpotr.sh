#!/bin/sh
# Starts Jackpotter! for one caller in the door directory this script lies in.
# $1: the full path of the drop file the BBS wrote for the caller.
cd "$(dirname "$0")" || exit 1
# Only for DOOR.SYS, DORINFOn.DEF and the other classic files: the caller is
# on standard input and output. DOOR32.SYS needs no setting.
JACKPOTR_CHANNEL=stdio
export JACKPOTR_CHANNEL
# JACKPOTR_CONSOLE=/dev/tty<N>; export JACKPOTR_CONSOLE
exec ./jackpotr JACKPOTR.CFG "$1"
