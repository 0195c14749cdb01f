#!/bin/sh
# On a board that offers the game from a door server: connects the caller on
# standard input and output to the server by rlogin, through PuTTY's plink.
# $1: the full path of DOOR32.SYS; without it, BBSDEV.DRP from BBSDEV_DRP.
# plink's saved session "jackpotter" (~/.putty/sessions/jackpotter of the
# user the BBS runs doors as) holds the server's address and port and the
# board's secret.
tag=NBBS  # the board's tag, as the server's sysop gave it
if [ -n "$1" ]; then
  alias=$(sed -n '7{s/\r$//;p;q}' "$1")  # DOOR32.SYS: line 7, the alias
else
  alias=$(sed -n '4{s/\r$//;p;q}' "$BBSDEV_DRP")  # BBSDEV.DRP: line 4
fi
exec plink -batch -load jackpotter -l "[$tag]$alias"
