; USER.CMD - the settings of an ordinary user, applied by SETUP.ICM.
; USER between percent signs is replaced by the value of the environment
; variable USER, the user's login name.
;
; The user's own wallpaper; the key is added when it is missing.
+[Desktop]Wallpaper=%USER%.bmp
; A quiet machine, but only where no Beep setting exists yet (? in front).
?+[windows]Beep=no
; Remember who set this machine up last.
+[prask]LastUser=%USER%
; PRINTER was set by the S command of SETUP.CMD, which an earlier line of
; SETUP.ICM ran: every later line of the batch sees the variable.
+[prask]Printer=%PRINTER%
