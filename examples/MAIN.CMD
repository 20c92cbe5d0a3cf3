; MAIN.CMD - changes to the group file MAIN.GRP, applied with
;
;     prask /g MAIN.GRP MAIN.CMD
;
; prask decompiles MAIN.GRP into a temporary GRI file (in TEMP), edits that
; file with these commands as it edits an INI file, and compiles the result
; back into MAIN.GRP. Sections are the program items ([Group Info] is the
; group window); keys are those of a GRI file.

; Windows now lives in D:\WIN: the text is replaced in every line read.
r[]C:\WINDOWS\=D:\WIN\
; A new item: its section is missing, so it is added at the end. Lines
; that commands add are not replaced: they are written as given.
+[Calculator]Command=CALC.EXE
+[Calculator]EXEDir=D:\WIN\
+[Calculator]IconFile=D:\WIN\CALC.EXE
+[Calculator]IconPosX=321
; Notepad opens another file and starts in another folder.
+[Notepad]Command=NOTEPAD.EXE TODO.TXT
+[Notepad]Path=C:\WORK
; The clipboard viewer goes, and the group window opens maximized.
-[Clipboard Viewer]
+[Group Info]Display=SW_SHOWMAXIMIZED
