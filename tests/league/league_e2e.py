#!/usr/bin/env python3
"""A league of three boards over real binkd on 127.0.0.1: two members that
play and a hub. Each board starts from a seeded score file and a caller then
plays a real visit on it with the door; jpleague exports, binkd carries, the
hub takes in and sends back, the members import. Every process is bounded in
time and stopped at the end.

usage: league_e2e.py JPLEAGUE BINKD JACKPOTR
       league_e2e.py JPLEAGUE BINKD -   (no visits: the seeded score files alone)

Without a door (the Windows build under wine, whose console on a terminal is
no caller's screen) the seeded score files stand for the visits, and the
check that a run waits out another that holds the board is left out: a lock
this script takes with flock() is no lock to a wine process."""
import csv
import datetime
import fcntl
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

JPLEAGUE, BINKD, JACKPOTR = sys.argv[1], sys.argv[2], sys.argv[3]
STEP_TIMEOUT = 30
PROMPT_TIMEOUT = 10
DOOR32 = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "dropfiles", "door32.sys")
HUB, A, B, STRANGER = "1:100/1", "1:100/2", "1:100/3", "1:100/9"
KEYS = {A: "alpha-secret-0123456789", B: "bravo-secret-0123456789", HUB: "hub-secret-0123456789",
        STRANGER: "other-secret-0123456789"}
PASSWORDS = {A: "pwA1", B: "pwB2"}
HUB_DAY = datetime.date(2026, 12, 9)            # a Wednesday; the week began on 12-07-2026
CLOCK_AHEAD = {A: 0, B: 2, HUB: 0, STRANGER: 0}  # B's clock runs two days ahead


def day_number(d):  # the game's day count: 01-01-0001 is day 366
    return d.toordinal() + 365


def mdy(d):
    return d.strftime("%m-%d-%Y")


def money(score):
    return "${:,}".format(score)


def unix_name(line):
    """A flow file's line as binkd on this side reads it: a Windows program
    names its files as wine shows / to it, Z:\\..."""
    return re.sub(r"^([~^#]?)Z:(.*)$", lambda m: m[1] + m[2].replace("\\", "/"), line)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Board:
    def __init__(self, root, address, name, port=None, hub_port=None):
        self.address, self.name = address, name
        self.dir = os.path.join(root, address.replace(":", "_").replace("/", "_"))
        self.door, self.outb, self.inb = (os.path.join(self.dir, d) for d in ("door", "outb", "in"))
        for d in (self.door, self.outb, self.inb, os.path.join(self.dir, "insecure")):
            os.makedirs(d)
        self.day = HUB_DAY + datetime.timedelta(days=CLOCK_AHEAD[address])
        self.flow = os.path.join(self.outb, "00640001.flo")  # what is queued for the hub, 1:100/1
        self.write_binkd(port, hub_port)

    def write_binkd(self, port, hub_port):
        lines = ["domain fidonet %s 1" % self.outb, "address %s@fidonet" % self.address,
                 'sysname "%s"' % self.name, 'sysop "Sysop"', 'location "Loopback"',
                 "nodeinfo 115200,TCP,BINKP", "log %s/binkd.log" % self.dir, "loglevel 4", "conlog 0",
                 "pid-file %s/binkd.pid" % self.dir, "inbound %s" % self.inb,
                 "inbound-nonsecure %s/insecure" % self.dir]
        if port:  # the hub listens; members call it and collect what it holds for them
            lines += ["iport %d" % port, "bindaddr 127.0.0.1"]
            lines += ["node %s@fidonet - %s" % (m, pw) for m, pw in PASSWORDS.items()]
        else:
            lines.append("node %s@fidonet 127.0.0.1:%d %s" % (HUB, hub_port, PASSWORDS.get(self.address, "x")))
        self.binkd_cfg = os.path.join(self.dir, "binkd.cfg")
        with open(self.binkd_cfg, "w") as f:
            f.write("\n".join(lines) + "\n")

    def write_settings(self, key=None, members=(), champions=False):
        lines = ["# test league", "league = TESTLG", "address = %s" % self.address, "hub = %s" % HUB,
                 "outbound = %s" % self.outb, "inbound = %s" % self.inb,
                 "ansi_bulletin = %s/LEAGUE.ANS" % self.door, "text_bulletin = %s/LEAGUE.TXT" % self.door,
                 "grace_days = 3"]
        if key:
            lines.append("key = %s" % key)
        lines += ["member = %s %s" % (m, KEYS[m]) for m in members]
        if champions:
            lines.append("champions = all")
        path = os.path.join(self.door, "JPLEAGUE.CFG")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.chmod(path, 0o600)

    def write_door(self, last_week, players, all_time, jackpot=100000000):
        record = struct.pack("<h", 25) + bytes(30) + self.name.encode().ljust(40) + b" " * 80 + bytes(8)
        record += struct.pack("<HHHH", 0x3E8, 4, 0x2E8, 3)
        with open(os.path.join(self.door, "JACKPOTR.CFG"), "wb") as f:
            f.write(record)
        week = self.day - datetime.timedelta(days=self.day.weekday())
        lines = [str(day_number(week + datetime.timedelta(days=7))), str(jackpot),
                 '"%s","%s",%d' % all_time, '"%s",%d' % last_week, '"","",0']
        lines += ['"%s","%s",%d,0,0' % (name, mdy(self.day), score) for name, score in players]
        with open(os.path.join(self.door, "JACKPOTR.SCO"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode())

    def visit(self, alias, bets):
        """A caller plays the door on a pseudo-terminal: into the game, the given
        bets, then out through the scoreboard question."""
        lines = open(DOOR32, "rb").read().split(b"\r\n")
        lines[6] = alias.encode()
        with open(os.path.join(self.door, "DOOR32.SYS"), "wb") as f:
            f.write(b"\r\n".join(lines))
        env = dict(os.environ, JACKPOTR_CHANNEL="stdio", JACKPOTR_CHARSET="cp437", JACKPOTR_PACE="off",
                   JACKPOTR_CLOCK="%s 20:00:00" % self.day.isoformat())
        env.pop("JACKPOTR_CONSOLE", None)
        master, slave = os.openpty()
        door = subprocess.Popen([JACKPOTR, "JACKPOTR.CFG", os.path.join(self.door, "DOOR32.SYS")], cwd=self.door,
                                env=env, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        os.close(slave)
        screen = Screen(master, self.name)
        try:
            for prompt, answer in (("] to continue...", "\r"), ("Command ", "p\r"), ("] to continue...", "\r")):
                screen.answer(prompt, answer)  # the opening, the menu, a newcomer's stake
            for bet in list(bets) + ["0"]:
                while screen.expect("Place Your Bet ", "] to continue...") != "Place Your Bet ":
                    screen.send("\r")  # whatever a spin asks to be seen
                screen.send(bet + "\r")
            screen.answer("] to continue...", "\r")
            screen.answer("Game Scoreboard", "n\r")
            screen.expect("Closing Door and Returning to ")
            assert door.wait(timeout=PROMPT_TIMEOUT) == 0, "%s: the door ended badly" % self.name
        finally:
            if door.poll() is None:
                door.kill()
                door.wait()
            os.close(master)

    def standings(self):
        """The score file as the door left it: the all-time high, last week's
        winner and the players, leader first."""
        with open(os.path.join(self.door, "JACKPOTR.SCO"), encoding="cp437", newline="") as f:
            rows = list(csv.reader(l.strip() for l in f.read().split("\r\n") if l.strip()))
        all_time = (rows[2][0], rows[2][1], int(rows[2][2]))
        last_week = (rows[3][0], int(rows[3][1]))
        players = [(r[0], r[1], int(r[2])) for r in rows[5:]]
        return all_time, last_week, players

    def run(self, command, expect=0, day=None):
        day = day or self.day
        env = dict(os.environ, JACKPOTR_CLOCK="%s 21:00:00" % day.isoformat())
        p = subprocess.run([JPLEAGUE, command], cwd=self.door, env=env, capture_output=True, text=True,
                           timeout=STEP_TIMEOUT)
        assert p.returncode == expect, "%s %s: %d\n%s%s" % (self.name, command, p.returncode, p.stdout, p.stderr)
        return p.stdout

    def poll(self):
        if JACKPOTR == "-":  # binkd reads every board's flow files, the hub's too
            for folder, _, names in os.walk(os.path.dirname(self.dir)):
                for name in filter(lambda n: re.fullmatch(r".*\.[fcdhi]lo", n), names):
                    path = os.path.join(folder, name)
                    with open(path) as f:
                        lines = [unix_name(l) for l in f]
                    with open(path, "w") as f:
                        f.writelines(lines)
        p = subprocess.run([BINKD, "-p", "-P", HUB, self.binkd_cfg], capture_output=True, timeout=STEP_TIMEOUT)
        assert p.returncode == 0, p

    def queued(self):
        if not os.path.exists(self.flow):
            return []
        with open(self.flow) as f:
            return [unix_name(l.strip()) for l in f if l.strip() and not l.startswith("~")]

    def queue(self, path):
        with open(self.flow, "a") as f:
            f.write("^%s\n" % path)

    def bulletins(self):
        return tuple(open(os.path.join(self.door, n), "rb").read() for n in ("LEAGUE.ANS", "LEAGUE.TXT"))

    def log(self):
        path = os.path.join(self.door, "JPLEAGUE.LOG")
        return open(path).read().splitlines() if os.path.exists(path) else []


class Screen:
    """What a caller sees on the door's line, read as it comes; each wait is bounded."""

    def __init__(self, fd, who):
        self.fd, self.who, self.seen, self.at = fd, who, b"", 0

    def expect(self, *prompts):
        deadline = time.monotonic() + PROMPT_TIMEOUT
        while True:
            hits = [(self.seen.find(p.encode(), self.at), p) for p in prompts]
            hits = sorted((i, p) for i, p in hits if i >= 0)
            if hits:
                i, prompt = hits[0]
                self.at = i + len(prompt)
                return prompt
            left = deadline - time.monotonic()
            data = b""
            if left > 0 and select.select([self.fd], [], [], left)[0]:
                try:
                    data = os.read(self.fd, 8192)
                except OSError:  # the door closed the line
                    pass
            assert data, "%s: no %s; the screen ended with %r" % (self.who, prompts, self.seen[-300:])
            self.seen += data

    def send(self, keys):
        os.write(self.fd, keys.encode())

    def answer(self, prompt, keys):
        self.expect(prompt)
        self.send(keys)


class Hub(Board):
    def start(self):
        self.server = subprocess.Popen([BINKD, "-s", self.binkd_cfg], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + STEP_TIMEOUT
        while time.monotonic() < deadline:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    return
            assert self.server.poll() is None, "the hub's binkd ended"
            time.sleep(0.05)
        raise AssertionError("the hub's binkd does not listen")

    def stop(self):
        if getattr(self, "server", None) and self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        self.server = None


def expected_from(standings):
    """The bulletin's rows (best leader first), last week's winner and the all-time
    high, as the boards' score files give them."""
    rows = sorted(((bbs, players[0][0], money(players[0][2]), len(players), "12-09-2026")
                   for bbs, (_, _, players) in standings.items()), key=lambda r: -standings[r[0]][2][0][2])
    week = max((s[1][1], s[1][0], bbs) for bbs, s in standings.items() if s[1][0])
    best = max((s[0][2], s[0][0], bbs) for bbs, s in standings.items() if s[0][0])
    return rows, (week[1], week[2], money(week[0])), (best[1], best[2], money(best[0]))


def expected_text(rows, last_week, all_time):
    """The text bulletin as the layout gives it, from what the boards reported."""
    out = ["\f", "        Jackpotter! League TESTLG", "        Week of 12-07-2026", "-" * 79,
           "  LEAGUE ALL TIME HIGH SCORER - ", "  %s of %s with %s" % all_time, "-" * 79]
    if last_week:
        out += ["  Last Week's League Winner - ", "  %s of %s with %s" % last_week, "-" * 79]
    out.append(" BBS".ljust(26) + "This Week's Leader".ljust(20) + "Score".rjust(13) + "Players".rjust(8) +
               "  Reported")
    out.append(" " + "-" * 24 + " " + "-" * 19 + "  " + "-" * 12 + " " + "-" * 7 + "  " + "-" * 10)
    for bbs, leader, money, players, date in rows:
        out.append(" " + bbs.ljust(25) + leader.ljust(20) + money.rjust(13) + str(players).rjust(8) + "  " + date)
    out.append("-" * 79)
    if last_week:  # the champion of the week that ended, which every board here reads
        out += ["  LEAGUE CHAMPIONS - ",
                " " + "Week of".ljust(12) + "Champion".ljust(22) + "BBS".ljust(27) + "Score".rjust(16),
                " " + "-" * 10 + "  " + "-" * 21 + " " + "-" * 26 + "    " + "-" * 13,
                " 11-30-2026  " + last_week[0][:21].ljust(22) + last_week[1][:26].ljust(27) + last_week[2].rjust(16),
                "-" * 79]
    return ("\r\n".join(out) + "\r\n").encode("cp437")


def main():
    root = tempfile.mkdtemp(prefix="jpleague-e2e-")
    port = free_port()
    hub = Hub(root, HUB, "League Hub", port=port)
    hub.port = port
    a = Board(root, A, "Board Alpha", hub_port=port)
    b = Board(root, B, "Board Bravo", hub_port=port)
    try:
        version = subprocess.run([JPLEAGUE, "--version"], capture_output=True, text=True, timeout=STEP_TIMEOUT)
        assert version.returncode == 0 and version.stdout.startswith("jpleague 2.5a"), version
        usage = subprocess.run([JPLEAGUE, "export", "hub"], capture_output=True, text=True, timeout=STEP_TIMEOUT)
        assert usage.returncode == 2 and usage.stderr.startswith("usage: jpleague"), usage
        hub.write_settings(KEYS[HUB], members=(A, B, HUB), champions=True)  # the hub plays too
        a.write_settings(KEYS[A])
        b.write_settings(KEYS[B])
        a.write_door(("Zed", 1500000), [("Alice", 912500), ("Ann", 640000), ("Abe", 12000)],
                     ("Zed", "11-30-2026", 1500000))
        b.write_door(("Yan", 700000), [("Bob", 1200000), ("Bea", 500000)], ("Bob", mdy(b.day), 1200000))
        hub.write_door(("", 0), [("Hank", 700000)], ("Hank", mdy(hub.day), 700000))
        # A caller on each board plays: a newcomer's spin joins the week's players.
        for board, caller in ((a, "Vera"), (b, "Victor"), (hub, "Hugo")) if JACKPOTR != "-" else ():
            before = board.standings()[2]
            board.visit(caller, ["1000"])
            after = board.standings()[2]
            assert len(after) == len(before) + 1 and (caller, mdy(board.day)) in [p[:2] for p in after], after
        standings = {board.name: board.standings() for board in (a, b, hub)}

        # While another run holds the board's directory, an export does nothing and says so.
        if JACKPOTR != "-":
            with open(os.path.join(a.door, "JPLEAGUE.RUN"), "a") as held:
                fcntl.flock(held, fcntl.LOCK_EX)
                a.run("export", expect=1)
            assert a.queued() == [] and not os.path.exists(os.path.join(a.door, "JPLEAGUE.SEQ"))

        # Each board exports; the file is queued once in the hub's flow file. The hub's own goes
        # straight into its inbound.
        for board in (a, b):
            board.run("export")
            assert len(board.queued()) == 1 and board.queued()[0].startswith("^"), board.queued()
        hub.run("export")
        assert len(os.listdir(hub.inb)) == 1

        # The hub is down during B's poll: the call fails, binkd still exits 0, the file stays queued.
        b.poll()
        assert len(b.queued()) == 1, "the file left the queue although the hub was down"
        hub.start()
        for board in (a, b):
            board.poll()
            assert board.queued() == [], board.queued()
        assert "3 results taken, 0 refused" in hub.run("hub")
        for board in (a, b):
            board.poll()
            assert "1 league boards taken, 0 refused" in board.run("import")

        want = expected_text(*expected_from(standings))
        assert hub.bulletins()[1] == want, hub.bulletins()[1].decode("cp437")
        assert a.bulletins() == hub.bulletins() == b.bulletins(), "the boards' bulletins differ"
        assert hub.log() == [] and a.log() == [] and b.log() == []

        # The same results delivered twice: the copy comes while the first still waits in the
        # hub's inbound, so the mailer renames it; the hub counts it once.
        a.write_door(("Zed", 1500000), [("Alice", 940000)], ("Zed", "11-30-2026", 1500000))
        a.run("export")
        sent = a.queued()[0][1:]
        again = os.path.join(a.outb, "again", os.path.basename(sent))
        os.makedirs(os.path.dirname(again))
        shutil.copy(sent, again)
        os.utime(again, (time.time() - 3600, time.time() - 3600))  # same name, other time: not dropped
        a.poll()
        a.queue(again)
        a.poll()
        assert os.path.exists(os.path.join(hub.inb, os.path.basename(sent) + ".1")), os.listdir(hub.inb)
        assert "1 results taken, 1 refused" in hub.run("hub")
        assert len(hub.log()) == 1 and ".1: already have sequence" in hub.log()[0], hub.log()

        # Out of order: A's two newer snapshots arrive newest first; the older one is refused.
        a.write_door(("Zed", 1500000), [("Alice", 950000)], ("Zed", "11-30-2026", 1500000))
        a.run("export")
        older = a.queued()[0][1:]
        os.remove(a.flow)
        a.write_door(("Zed", 1500000), [("Alice", 990000)], ("Zed", "11-30-2026", 1500000))
        a.run("export")
        a.poll()
        hub.run("hub")
        a.queue(older)
        a.poll()
        hub.run("hub")
        assert len(hub.log()) == 2 and "already have sequence" in hub.log()[1], hub.log()

        # A file lost in transit is repaired by the next snapshot.
        a.write_door(("Zed", 1500000), [("Alice", 1000000)], ("Zed", "11-30-2026", 1500000))
        a.run("export")
        os.remove(a.queued()[0][1:])
        a.write_door(("Zed", 1500000), [("Alice", 1010000), ("Al", 5)], ("Zed", "11-30-2026", 1500000))
        a.run("export")
        standings[a.name] = a.standings()  # what the bulletin shows for A from here on
        a.poll()
        hub.run("hub")

        # A tampered file and one from a board outside the league: refused, one log line each.
        a.write_door(("Zed", 1500000), [("Alice", 1020000)], ("Zed", "11-30-2026", 1500000))
        a.run("export")
        path = a.queued()[0][1:]
        data = open(path, "rb").read().replace(b"1020000", b"9020000")
        open(path, "wb").write(data)
        stranger = Board(root, STRANGER, "Board Stranger", hub_port=port)
        stranger.write_settings(KEYS[STRANGER])
        stranger.write_door(("", 0), [("Mallory", 99000000)], ("Mallory", "12-01-2026", 99000000))
        stranger.run("export")
        foreign = os.path.join(a.outb, "foreign", os.path.basename(stranger.queued()[0][1:]))
        os.makedirs(os.path.dirname(foreign))
        shutil.move(stranger.queued()[0][1:], foreign)
        a.queue(foreign)
        huge = os.path.join(a.outb, "R0000000.001")  # a league file's name and start, far too big
        with open(huge, "wb") as f:
            f.write(b'"JPLEAGUE RESULTS",1\r\n' + b"x" * 100000)
        a.queue(huge)
        a.poll()
        assert "0 results taken, 3 refused" in hub.run("hub")
        log = hub.log()[2:]
        assert len(log) == 3, log
        assert any("signature does not match" in l for l in log), log
        assert any("is not a member" in l for l in log), log
        assert any("R0000000.001: larger than" in l for l in log), log

        # B's clock reaches its Monday while the hub's is still on Saturday: B's new week counts.
        hub_saturday = datetime.date(2026, 12, 12)
        b.run("export", day=datetime.date(2026, 12, 14))
        b.poll()
        hub.run("hub", day=hub_saturday)
        for board in (a, b):
            board.poll()
            board.run("import")
        rows, last_week, all_time = expected_from(standings)
        rows = [r for r in rows if r[0] != b.name] + [(b.name, "", "", 0, "12-12-2026")]  # B's new week: empty
        bravo_leader = standings[b.name][2][0]  # B's week that ran: its leader is last week's
        if bravo_leader[2] > int(last_week[2][1:].replace(",", "")):
            last_week = (bravo_leader[0], b.name, money(bravo_leader[2]))
        want = expected_text(rows, last_week, all_time)
        got = hub.bulletins()[1]
        assert got == want, got.decode("cp437")
        assert a.bulletins() == hub.bulletins() == b.bulletins(), "the boards' bulletins differ"
        assert len(hub.log()) == 5 and a.log() == [] and b.log() == [], (hub.log(), a.log(), b.log())

        # The hub's store moved aside a day later (as its message for a damaged one says): its
        # next league board still counts as newer at the members.
        os.rename(os.path.join(hub.door, "JPLEAGUE.HUB"), os.path.join(hub.dir, "JPLEAGUE.HUB.old"))
        hub.run("hub", day=hub_saturday + datetime.timedelta(days=1))
        a.poll()
        assert "1 league boards taken, 0 refused" in a.run("import"), a.log()
        print("league end to end: OK")
    finally:
        hub.stop()
        if os.environ.get("KEEP_LEAGUE_E2E"):
            print("kept", root)
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
