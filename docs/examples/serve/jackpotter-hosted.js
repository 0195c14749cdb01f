// Synchronet: offers the game from a door server. In SCFG's command line:
//   ?jackpotter-hosted.js <SERVER>:<PORT> <SECRET> <TAG>
// The caller plays there as [TAG] and his alias.
bbs.rlogin_gate(argv[0], argv[1], "[" + argv[2] + "]" + user.alias, "ansi-bbs");
console.clear();
