; SETUP.CMD - the shared settings of every workstation, applied to WIN.INI:
;
;     prask /v5 /b WIN.INI SETUP.CMD
;
; Each command is one line: an optional ?, a command character, then
; [section]key=value. Sections and keys match without regard to case. Lines
; that begin with ; are comments. When several commands name the same line,
; the one further down in this file decides.

; + sets a key: the existing line gets the new value.
+[windows]DoubleClickSpeed=452
; + adds the key at the end of its section when the section lacks it ...
+[windows]CursorBlinkRate=530
; ... and adds a whole new section at the end of the file when that is missing.
+[Setup]ManagedBy=prask
; ? in front: only when the key does not exist yet, so a user's own
; wallpaper stays.
?+[Desktop]Wallpaper=company.bmp

; & adds a key even when it exists with another value; a line that already
; holds the value (in any case) is only rewritten.
&[mci extensions]mid=Sequencer
; ! adds a numbered key (File1, File2, ...) under the next free number,
; unless one of them holds the value already.
![Write]File=C:\DOCS\POLICY.WRI
; ~ with a value deletes the numbered keys that hold it.
~[Write]File=C:\OLD\LETTER.WRI

; - deletes a whole section, a key, or a key with the given value.
-[Old Game]
-[Extensions]rec
-[windows]NullPort=none
; _ deletes a key only where its value matches with regard to case.
_[Extensions]trm=terminal.exe ^.trm

; # comments a key out with ; in front (here: only with that value).
#[windows]Beep=yes
; @ uncomments a key, or a section header with every key line of it.
@[windows]load
@[Sounds]

; > appends a value to a key's list unless it is there; the value starts
; with the separator it needs. A leading comma is left out when the value
; is looked for, a leading blank is not: " cmd" is never found, so it is
; appended again on every run, where ",FS3" would be appended once.
>[windows]Programs= cmd
; / puts a value in front of the list; the value ends with its separator.
/[Network]Servers=FS0,
; < takes one value out of the list.
<[windows]Documents=doc

; r replaces text, here only in [ports] (r[] would mean the whole file),
; without regard to case; R would compare with regard to case.
r[ports]9600=19200

; S copies a key's value into an environment variable (named by the value),
; which later lines of an ICM batch see.
S[windows]device=PRINTER

; Lines can be conditional: a block on an environment variable ...
IF ENV OFFICE = BERLIN
+[intl]sCountry=Germany
+[intl]iCountry=49
ELSE
+[intl]sCountry=United States
ENDIF
; ... or one line on a file, here a marker file next to the INI file.
IFEXISTFILE NOTEPAD.OFF -[Extensions]txt
