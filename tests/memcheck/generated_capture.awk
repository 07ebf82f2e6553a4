# A capture of 3,000 sectors with every kind of block: displays with every
# line kind and a ship list stopped by its warp line, sectors shown again
# (their records are renewed), scout and battle-group reports with every
# line kind, CR LF line ends and form feeds.
#
#   awk -f generated_capture.awk >generated.cap
BEGIN {
  for (i = 1; i <= 3000; i++) {
    printf "Command [TL=00:00:01]:[%d] (?=Help)? D\r\n\r\n", i
    printf "Sector: %d in Test Reach\r\nPort: Dock %d, Class %d\r\n", i, i, i % 9
    printf "Planet: World %d (M)\r\nFighters in sector: %d (Rogues)\r\n", i, i * 3
    if (i % 5 == 0) printf "** WARNING! SECTOR IS MINED! **\r\n"
    printf "Other Ships:\r\n  Pilot %d-1, w/ 10 ftrs\r\n\f  Pilot %d-2\r\n", i, i
    printf "Warps lead to: %d, %d, %d\r\n\r\n", i + 1, (i * 7) % 3000 + 1, i + 4000
    if (i % 7 == 0) printf "Sector: %d\r\nWarps lead to: %d\r\n\r\n", i / 2 + 1, i
    if (i % 11 == 0) {
      printf "*** Scout Report ***\r\n"
      printf "Your scout found a SECTOR MINE in sector %d!\r\nIt DID NOT go off!\r\n", i + 5000
      printf "Sector: %d - defended by %d (Pact)\r\n", i + 5000, i
      printf "Sector: %d - Planet: Rock %d\r\nSector: %d - Port: Stall %d\r\n", i + 5001, i, i, i
      printf "Your scout is UNDER ATTACK!!!\r\nComputing return course...\r\n"
      printf "*** End of Report ***\r\n"
    }
    if (i % 13 == 0) {
      printf "Loading course into battle group computer.\r\n"
      printf "Your battle group found a SECTOR MINE in sector %d !\r\n", i
      printf "Sector: %d, Port:Ring Yard\r\nYour battle group is UNDER ATTACK!!!\r\n", i + 6000
      printf "Your battle group was destroyed!!!\r\n"
    }
  }
}
