#!/bin/sh
# Starts Jackpotter! for one caller in the door directory this script lies in.
# $1: the full path of the drop file the BBS wrote for the caller.
cd "$(dirname "$0")" || exit 1
# The caller's line: a DOOR32.SYS names it, and with the other drop files the
# caller is on standard input and output when that is a socket or a
# pseudo-terminal. Set it only to overrule the drop file (WWIV's STDIO mode):
# JACKPOTR_CHANNEL=stdio; export JACKPOTR_CHANNEL
# JACKPOTR_CHARSET=cp437; export JACKPOTR_CHARSET
# JACKPOTR_PACE=9600; export JACKPOTR_PACE
# JACKPOTR_CONSOLE=/dev/tty<N>; export JACKPOTR_CONSOLE
exec ./jackpotr JACKPOTR.CFG "$1"
