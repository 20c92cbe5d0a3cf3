#!/usr/bin/env python3
"""The Ansible collection on a fleet of local hosts, with the real
ansible-playbook and the prask of the Debian package.

Each host of the inventory is this machine (connection local) with a folder
of its own holding copies of the examples and a few files of the test. The
runs, in order:

  preview   --check --diff: every host would change, the diffs are shown
            and apply with patch, no byte of any host folder changes;
  first     every host changes; the files are what prask itself makes of
            them (the ini_file form as ini_file users expect), the backups
            are Ansible's, the warnings are passed on, the file attributes
            are set; the get tasks return what the edits set;
  second    no host changes, no file is touched;
  errors    the tasks the modules refuse, with their reasons;
  broken    one more host whose WIN.INI is missing fails with prask's
            message naming the file, the others succeed;
  readme    the playbook of the README on hosts without prask (dpkg and
            dpkg-query stand-ins install into a folder): --check --diff,
            then two runs;
  examples  the EXAMPLES of every module, run on a folder of their own;
plus ansible-doc of every module.

Usage: fleet_test.py --collection TARBALL (--deb FILE | --prask BINARY) [--keep]
Exit status 0 when every check holds, 1 otherwise.
"""

import argparse
import glob
import grp
import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

import yaml

HOSTS = 20
MODULES = ('edit', 'group', 'get', 'icm')
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(SOURCE, 'examples')
HERE = os.path.dirname(os.path.abspath(__file__))
FLEET = ['host%02d' % n for n in range(1, HOSTS + 1)]
BROKEN = 'nowin'

# The tasks of fleet.yml that change their file on the first run.
CHANGING = ('edit', 'commas', 'created', 'relaid', 'warned', 'form_values', 'form_set', 'form_add',
            'form_delete', 'form_delete_value', 'form_section', 'form_new', 'group', 'decompile',
            'compile', 'icm')
FORM_TASKS = [task for task in CHANGING if task.startswith('form_')]

# A file that holds what the layout tasks want, laid out as no program would.
LAYOUT_INI = (b'; settings of the user  \r\n[windows]   \r\nspooler=yes \r\nBeep=no\r\n\r\n\r\n'
              b'; the desktop\r\n[Desktop]\r\nWallpaper=tiles.bmp\r\n\r\n')
LAYOUT_CMD = '+[windows]Beep=no\n+[Desktop]Wallpaper=tiles.bmp\n'
ATTR_INI = b'[a]\nx=1\n'
FORM_INI = (b'[386Enh]\ndevice=*vpd\ndevice=*int13\nEMMExclude=C800-CFFF\n\n'
            b'[drivers]\ntimer=timer.drv\nWave=speaker.drv\n\n[Turbo]\nMode=fast\n')
# FORM.INI after the first of the ini_file-form tasks of fleet.yml ...
FORM_VALUES = (b'[386Enh]\ndevice=*vpd\nEMMExclude=C800-CFFF\ndevice=vnetware.386\n\n'
               b'[drivers]\ntimer=timer.drv\nWave=speaker.drv\n\n[Turbo]\nMode=fast\n')
# ... and after all of them.
FORM_DONE = (b'[386Enh]\ndevice=*vpd\ndevice=vnetware.386\n\n'
             b'[drivers]\ntimer=timer2.drv\nmidimapper=midimap.drv\n\n[New]\nShare=100% %USER%\n')
# A file of the user's that stands under prask's backup name of WIN.INI.
USER_BAK = b'my own notes\n'
DEVICE = b'device=HP LaserJet 4,HPPCL5E,LPT1:\r\n'
BACKUP = re.compile(r'^(.*)\.\d+\.\d{4}-\d\d-\d\d@\d\d:\d\d:\d\d~$')

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAIL: ' + what)
    return condition


def run(args, env, cwd=None):
    done = subprocess.run(args, env=env, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode('utf-8', 'replace')


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def snapshot(folder):
    """Every file under `folder` with its content hash, modification time and mode."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            info = os.lstat(path)
            digest = hashlib.sha256(read(path)).hexdigest() if stat.S_ISREG(info.st_mode) else None
            files[os.path.relpath(path, folder)] = (digest, info.st_mtime_ns, info.st_mode, info.st_gid)
    return files


def recap(output):
    """host -> {'ok': n, 'changed': n, 'failed': n, ...} from PLAY RECAP."""
    counts = {}
    for host, fields in re.findall(r'^(\S+)\s+: (ok=.*)$', output, re.M):
        counts[host] = {k: int(v) for k, v in re.findall(r'(\w+)=(\d+)', fields)}
    return counts


def host_failure(output, host):
    """The result the default callback prints for a failed task of `host`."""
    match = re.search(r'^fatal: \[%s\]: FAILED! => (\{.*\})$' % re.escape(host), output, re.M)
    return json.loads(match.group(1)) if match else None


def without_date(gri):
    """GRI text without the decompiler's date line."""
    return re.sub(rb'; Decompiled at [^\r\n]*', b'', gri)


def other_group():
    """A group the files of the test can be given, other than the user's own
    when there is one (root may give any)."""
    own = os.getgid()
    if os.geteuid() == 0:
        try:
            return grp.getgrnam('nogroup').gr_name, True
        except KeyError:
            pass
    for gid in os.getgroups():
        if gid != own:
            return grp.getgrgid(gid).gr_name, True
    return grp.getgrgid(own).gr_name, False


class Fleet:
    def __init__(self, scratch, prask, env):
        self.scratch = scratch
        self.prask = prask
        self.env = env
        self.hosts_dir = os.path.join(scratch, 'hosts')
        self.results = os.path.join(scratch, 'results')
        self.inventory = os.path.join(scratch, 'inventory.ini')
        self.group, self.group_differs = other_group()

    def folder(self, host):
        return os.path.join(self.hosts_dir, host)

    def make(self):
        """Writes the inventory and fills every host's folder."""
        os.makedirs(self.results)
        lines = ['[fleet]']
        lines += [self.host_line(h) for h in FLEET]
        lines += ['[broken]', self.host_line(BROKEN),
                  '[all:vars]', 'ansible_connection=local',
                  'ansible_python_interpreter=auto_silent', 'file_group=' + self.group]
        with open(self.inventory, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        for host in FLEET + [BROKEN]:
            self.fill(self.folder(host))
            if host != BROKEN:
                write(os.path.join(self.folder(host), 'WIN.bak'), USER_BAK)
        os.unlink(os.path.join(self.folder(BROKEN), 'WIN.INI'))

    def host_line(self, host):
        folder = self.folder(host)
        return '%s dir=%s win_ini=%s' % (host, folder, os.path.join(folder, 'WIN.INI'))

    def fill(self, folder):
        shutil.copytree(EXAMPLES, folder)
        # SETUP.CMD but its list append (" cmd" is added again on every
        # run), and a line that tells the hosts apart.
        with open(os.path.join(EXAMPLES, 'SETUP.CMD')) as f:
            commands = [line for line in f if not line.startswith('>')]
        commands.append('+[Setup]Host=%PRASK_HOST%\n')
        with open(os.path.join(folder, 'FLEET.CMD'), 'w') as f:
            f.writelines(commands)
        shutil.copy(os.path.join(EXAMPLES, 'WIN.INI'), os.path.join(folder, 'PRINT.INI'))
        write(os.path.join(folder, 'LAYOUT.INI'), LAYOUT_INI)
        write(os.path.join(folder, 'RELAID.INI'), LAYOUT_INI)
        write(os.path.join(folder, 'ATTR.INI'), ATTR_INI)
        os.chmod(os.path.join(folder, 'ATTR.INI'), 0o644)
        write(os.path.join(folder, 'FORM.INI'), FORM_INI)
        subprocess.run([self.prask, '/!', '/c', 'MAIN.GRP', 'MAIN.GRI'], cwd=folder, check=True)

    def expected(self, host):
        """What prask itself makes of a fresh folder with the tasks' commands."""
        folder = os.path.join(self.scratch, 'expected', host)
        if os.path.exists(folder):
            return folder
        self.fill(folder)
        env = dict(self.env, USER='fred', PRASK_HOST=host, TEMP=folder)
        files = {
            'T.ICM': 'SYSTEM.INI USER.CMD\n/n NEW.INI USER.CMD\n',
            'DEVICE.CMD': '+[windows]device=HP LaserJet 4,HPPCL5E,LPT1:\n',
            'WARNED.CMD': '+[Setup]Warned=yes\n',
            'MADE.CMD': '+[prask]Host=%PRASK_HOST%\n+[prask]Made=yes\n',
            'LAYOUT.CMD': LAYOUT_CMD,
        }
        for name, text in files.items():
            with open(os.path.join(folder, name), 'w') as f:
                f.write(text)
        runs = (['--keep-layout', 'WIN.INI', 'FLEET.CMD'],
                ['--keep-layout', 'PRINT.INI', 'DEVICE.CMD'],
                ['--keep-layout', 'PRINT.INI', 'WARNED.CMD'],
                ['--keep-layout', '/n', 'MADE.INI', 'MADE.CMD'],
                ['RELAID.INI', 'LAYOUT.CMD'],
                ['/g', 'MAIN.GRP', 'MAIN.CMD'],
                ['/d', 'MAIN.GRP', 'MAIN.TXT'],
                ['/c', 'COPY.GRP', 'MAIN.GRI'],
                ['--keep-layout', '/c', 'T.ICM'])
        for args in runs:
            subprocess.run([self.prask, '/!'] + args, cwd=folder, env=env, check=True)
        return folder

    def playbook(self, name, *options, limit='fleet', env=None):
        args = ['ansible-playbook', '-i', self.inventory, '-l', limit,
                '-e', 'results_dir=%s examples=%s' % (self.results, EXAMPLES)]
        args += list(options) + [name]
        for old in glob.glob(os.path.join(self.results, '*.json')):
            os.unlink(old)
        return run(args, dict(self.env, **(env or {})), cwd=HERE)

    def result(self, host):
        path = os.path.join(self.results, host + '.json')
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return json.load(f)


def check_docs(env):
    for module in MODULES:
        name = 'prask.prask.' + module
        rc, out = run(['ansible-doc', name], env)
        check(rc == 0 and ('> ' + name.upper()) in out and 'WARNING' not in out,
              'ansible-doc %s renders without error (status %d):\n%s' % (name, rc, out))
        rc, out = run(['ansible-doc', '--json', name], env)
        if check(rc == 0, 'ansible-doc --json %s' % name):
            doc = json.loads(out)[name]
            check(doc['examples'].strip() and doc['return'],
                  '%s has EXAMPLES and RETURN' % name)


def prepared(result):
    """The prask diff of a registered result, or None."""
    for diff in result.get('diff', []):
        if 'prepared' in diff:
            return diff['prepared']
    return None


def check_preview(fleet):
    before = snapshot(fleet.hosts_dir)
    rc, out = fleet.playbook('fleet.yml', '--check', '--diff')
    check(rc == 0, 'the --check --diff run succeeds (status %d):\n%s' % (rc, out))
    check(snapshot(fleet.hosts_dir) == before, 'the --check --diff run changes no file')
    for host in FLEET:
        r = fleet.result(host)
        if not check(r is not None, 'preview: %s has results' % host):
            continue
        for task in CHANGING:
            check(r[task]['changed'] and r[task]['msg'].startswith('would change: '),
                  'preview: %s %s would change: %s' % (host, task, r[task]))
        check(not r['layout']['changed'], 'preview: %s a file in its own layout stays: %s' % (host, r['layout']))
        check(r['attributes']['changed'] and r['attributes']['msg'] == 'OK'
              and {'before': {'mode': '0644'}, 'after': {'mode': '0600'}}.items() <= {
                  k: {'mode': v.get('mode')} for k, v in r['attributes']['diff'][0].items()
                  if k in ('before', 'after')}.items(),
              'preview: %s the mode would change, the content not: %s' % (host, r['attributes']))
        check(not r['get']['found'], 'preview: %s get does not see the previewed value' % host)
        check('backup_file' not in r['edit'], 'preview: %s makes no backup' % host)
        win = os.path.join(fleet.folder(host), 'WIN.INI')
        # The diff as the user sees it: prask's headers, the added line.
        shown = re.search(r'^--- a/%s\r?\n\+\+\+ b/%s\r?\n(?:[-+ @\\].*\n)*?\+Host=%s\r?$'
                          % ((re.escape(win[1:]),) * 2 + (host,)), out, re.M)
        check(shown, 'preview: the diff of %s is shown with headers patch -p1 takes in /' % win)
    for header, count in (('+++ b/' + fleet.hosts_dir[1:] + '/', (len(CHANGING) - 1) * HOSTS),
                          ('+++ b/SYSTEM.INI', HOSTS), ('--- /dev/null\n+++ b/NEW.INI', HOSTS)):
        check(out.count(header) == count, 'preview: %r is shown %d times, not %d' % (header, count, out.count(header)))
    check_patch(fleet, fleet.result(FLEET[0]))


def check_patch(fleet, r):
    """The diffs of the preview, applied by patch -p1 in /, give what the
    edits give."""
    if r is None:
        return
    expected = fleet.expected(FLEET[0])
    host = fleet.folder(FLEET[0])
    patched = os.path.join(fleet.scratch, 'patched.out')
    for task, name in (('edit', 'WIN.INI'), ('form_values', None), ('created', 'MADE.INI')):
        diff = prepared(r[task])
        if not check(diff, 'patch: the preview of %s has a diff: %s' % (task, r[task])):
            continue
        if os.path.exists(patched):
            os.unlink(patched)
        done = subprocess.run(['patch', '-s', '-p1', '-d', '/', '-o', patched], input=diff.encode('utf-8'),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        want = read(os.path.join(expected, name)) if name else FORM_VALUES
        got = read(patched) if os.path.exists(patched) else b''
        check(done.returncode == 0 and got == want,
              'patch: the diff of %s applies in / (status %d, %s):\n%s' % (
                  task, done.returncode, done.stdout.decode('utf-8', 'replace'), diff))
        check(not os.path.exists(os.path.join(host, name or 'FORM.INI') + '.orig'),
              'patch: the host file stays as it was')


def check_first(fleet):
    # Ansible keeps its temporary folders, so that what the modules leave in
    # them shows: the command lines given in the tasks must be gone.
    rc, out = fleet.playbook('fleet.yml', env={'ANSIBLE_KEEP_REMOTE_FILES': '1'})
    check(rc == 0, 'the first run succeeds (status %d):\n%s' % (rc, out))
    kept = glob.glob(os.path.join(fleet.env['ANSIBLE_REMOTE_TMP'], '**', 'prask-*'), recursive=True)
    check(not kept, 'first: the private CMD and ICM files are removed: %s' % kept[:3])
    # Level 3 of prask reaches the user as warnings (Ansible shows each text
    # once); progress (level 5) does not.
    for text, shown in (('[WARNING]: Ignoring CMD ADD, Section :nobracket=1', True),
                        ('[WARNING]: No key-name to ADD....', True),
                        ('[WARNING]: Environment Variable not found :PRINTER', True),
                        ('[WARNING]: INI-Scan', False), ('[WARNING]: CMD-File', False)):
        check((text in out) == shown, 'first: %r is %s' % (text, 'shown' if shown else 'not shown'))
    for host in FLEET:
        r = fleet.result(host)
        if not check(r is not None, 'first: %s has results' % host):
            continue
        check_first_host(fleet, host, r)


def check_first_host(fleet, host, r):
    folder = fleet.folder(host)
    for task in CHANGING:
        check(r[task]['changed'] and r[task]['msg'].startswith('changed: ') and 'diff' not in r[task],
              'first: %s %s changed: %s' % (host, task, r[task]))
    check(not r['layout']['changed'] and r['layout']['msg'] == 'OK',
          'first: %s a file that holds the values in its own layout is ok: %s' % (host, r['layout']))
    check(read(os.path.join(folder, 'LAYOUT.INI')) == LAYOUT_INI, 'first: %s LAYOUT.INI stays byte for byte' % host)
    check(r['commas']['commands'] == ['+[windows]device=HP LaserJet 4,HPPCL5E,LPT1:'],
          'first: %s a string with commas is one command line: %s' % (host, r['commas'].get('commands')))
    check(DEVICE in read(os.path.join(folder, 'PRINT.INI')), 'first: %s the device line is written whole' % host)

    warned = r['warned']
    check(warned['warnings'] == ['Ignoring CMD ADD, Section :nobracket=1', 'No key-name to ADD....']
          and any(m.startswith('INI-Scan') for m in warned['messages']),
          'first: %s the ignored line warns, the progress is only a message: %s' % (host, warned))

    info = os.stat(os.path.join(folder, 'ATTR.INI'))
    check(r['attributes']['changed'] and r['attributes']['msg'] == 'OK' and stat.S_IMODE(info.st_mode) == 0o600
          and (not fleet.group_differs or grp.getgrgid(info.st_gid).gr_name == fleet.group),
          'first: %s ATTR.INI gets its mode and group: %s, %o' % (host, r['attributes'], info.st_mode))
    check(read(os.path.join(folder, 'ATTR.INI')) == ATTR_INI, 'first: %s ATTR.INI keeps its content' % host)
    check(stat.S_IMODE(os.stat(os.path.join(folder, 'COPY.GRP')).st_mode) == 0o640,
          'first: %s the compiled group file gets its mode' % host)

    check(r['form_new']['commands'] == ['+[New]Share=100%% %%USER%%'],
          'first: %s the value of the ini_file form is taken literally: %s' % (host, r['form_new'].get('commands')))
    check(read(os.path.join(folder, 'FORM.INI')) == FORM_DONE,
          'first: %s FORM.INI is what the ini_file tasks ask for:\n%s' % (host, read(os.path.join(folder, 'FORM.INI'))))

    expected = fleet.expected(host)
    backups = {}
    for name, task in (('WIN.INI', 'edit'), ('MAIN.GRP', 'group')):
        backup = r[task].get('backup_file', '')
        match = BACKUP.match(backup)
        check(match and match.group(1) == os.path.join(folder, name),
              'first: %s %s is backed up under a name with the time: %s' % (host, name, backup))
        if match and check(os.path.exists(backup), 'first: %s the backup %s is there' % (host, backup)):
            check(read(backup) == read(os.path.join(fleet.scratch, 'expected', 'fresh', name)),
                  'first: %s the backup holds the old %s' % (host, name))
            backups[os.path.basename(backup)] = True
    icm_backups = r['icm'].get('backup_files', {})
    check(sorted(icm_backups) == ['SYSTEM.INI'] and BACKUP.match(icm_backups['SYSTEM.INI']),
          'first: %s icm backs up the existing files it changes: %s' % (host, icm_backups))
    for backup in icm_backups.values():
        backups[os.path.basename(backup)] = True
    check(read(os.path.join(folder, 'WIN.bak')) == USER_BAK, "first: %s the user's WIN.bak stays" % host)
    check('backup_file' not in r['commas'], 'first: %s no backup without backup: true' % host)

    check(r['icm']['files'] == ['SYSTEM.INI', 'NEW.INI'],
          'first: %s icm names the files it changed: %s' % (host, r['icm']['files']))
    check('Environment Variable not found :PRINTER' in r['icm']['messages'],
          'first: %s icm returns the warnings: %s' % (host, r['icm']['messages']))
    check(r['get'] == dict(r['get'], changed=False, found=True, value=host),
          'first: %s get returns the value: %s' % (host, r['get']))
    check(r['absent']['found'] is False and r['absent']['value'] is None,
          'first: %s get of a missing key: %s' % (host, r['absent']))
    check(r['keys'].get('options') == {'device': '*vpd'} and r['keys'].get('items') == [
        {'option': 'device', 'value': '*vpd'}, {'option': 'device', 'value': 'vnetware.386'}],
        'first: %s get lists the keys of a section: %s' % (host, r['keys']))
    check(r['sections'].get('sections') == ['386Enh', 'drivers', 'New'],
          'first: %s get lists the sections: %s' % (host, r['sections']))

    for name in ('WIN.INI', 'PRINT.INI', 'MADE.INI', 'RELAID.INI', 'MAIN.GRP', 'COPY.GRP', 'SYSTEM.INI', 'NEW.INI'):
        check(read(os.path.join(folder, name)) == read(os.path.join(expected, name)),
              'first: %s %s is what prask makes' % (host, name))
    check(read(os.path.join(folder, 'RELAID.INI')) != LAYOUT_INI, 'first: %s keep_layout: false relays' % host)
    # The text names its group file as the task gave it, with its folder.
    gri = without_date(read(os.path.join(expected, 'MAIN.TXT'))).replace(
        b'<MAIN.GRP>', ('<%s/MAIN.GRP>' % folder).encode())
    check(without_date(read(os.path.join(folder, 'MAIN.TXT'))) == gri,
          'first: %s MAIN.TXT is the GRI text of the edited group' % host)
    left = set(os.listdir(folder)) - set(os.listdir(expected)) - set(backups) - {'WIN.bak'}
    check(not left, 'first: %s holds no other files: %s' % (host, sorted(left)))


def check_second(fleet):
    before = snapshot(fleet.hosts_dir)
    rc, out = fleet.playbook('fleet.yml', '--diff')
    check(rc == 0, 'the second run succeeds (status %d):\n%s' % (rc, out))
    check(snapshot(fleet.hosts_dir) == before, 'the second run touches no file')
    for host in FLEET:
        r = fleet.result(host)
        if check(r is not None, 'second: %s has results' % host):
            for task in CHANGING + ('layout', 'attributes'):
                check(not r[task]['changed'] and r[task]['msg'] == 'OK' and 'diff' not in r[task]
                      and 'backup_file' not in r[task] and 'backup_files' not in r[task],
                      'second: %s %s reports no change: %s' % (host, task, r[task]))
    check('+++ ' not in out, 'second: no diff is shown')


ERRORS = [
    # task options (besides path), words of the message
    (dict(section='a', option='x', allow_no_value=True), ['allow_no_value']),
    (dict(option='x', value='1'), ['section', 'first header']),
    (dict(section='a'), ['option']),
    (dict(section='a', option='x'), ['value']),
    (dict(section='a]b', option='x', value='1'), [']']),
    (dict(lines=[{'+[a]x': 1}]), ['lines', 'one command line']),
    (dict(cmd='X.CMD', section='a', option='x', value='1'), ['mutually exclusive', 'cmd', 'section']),
    (dict(lines=['+[a]x=1'], state='absent'), ['mutually exclusive', 'lines', 'state']),
    (dict(section='a', option='x', value='v' * 1100), ['longer than prask reads']),
]


def check_errors(fleet):
    """The tasks the edit module refuses fail with their reason and change nothing."""
    host = FLEET[0]
    folder = fleet.folder(host)
    tasks = [dict(name='refused %d' % n, register='r%d' % n, ignore_errors=True,
                  **{'prask.prask.edit': dict(options, path=os.path.join(folder, 'ATTR.INI'))})
             for n, (options, _) in enumerate(ERRORS)]
    tasks.append({'name': 'results', 'ansible.builtin.copy': {
        'dest': os.path.join(fleet.results, host + '.json'),
        'content': '{{ dict(%s) | to_json }}' % ', '.join('r%d=r%d' % (n, n) for n in range(len(ERRORS)))}})
    playbook = os.path.join(fleet.scratch, 'errors.yml')
    with open(playbook, 'w') as f:
        yaml.safe_dump([dict(hosts='all', gather_facts=False, tasks=tasks)], f)
    before = snapshot(folder)
    rc, out = fleet.playbook(playbook, limit=host)
    check(rc == 0, 'the refused tasks run (status %d):\n%s' % (rc, out))
    r = fleet.result(host) or {}
    for n, (options, words) in enumerate(ERRORS):
        got = r.get('r%d' % n, {})
        check(got.get('failed') and all(word in got.get('msg', '') for word in words),
              'errors: %s fails saying %s: %s' % (options, words, got.get('msg')))
    check(snapshot(folder) == before, 'errors: the refused tasks change nothing')


def check_broken(fleet):
    rc, out = fleet.playbook('fleet.yml', limit='all')
    check(rc == 2, 'a run with a failing host ends with status 2, not %d:\n%s' % (rc, out))
    counts = recap(out)
    check(counts.get(BROKEN, {}).get('failed') == 1, 'broken: %s fails: %s' % (BROKEN, counts.get(BROKEN)))
    failure = host_failure(out, BROKEN) or {}
    win = os.path.join(fleet.folder(BROKEN), 'WIN.INI')
    backup = os.path.join(fleet.folder(BROKEN), 'WIN.bak')
    check(failure.get('msg') == 'INI file not found: %s\nRename file failed: %s\nProblem: No such file or directory'
          % (win, backup), "broken: %s fails with prask's messages naming the file: %s" % (BROKEN, failure))
    check(failure.get('rc') == 3, 'broken: prask ended with status 3: %s' % failure.get('rc'))
    check(not os.path.exists(win), 'broken: no WIN.INI is made')
    for host in FLEET:
        c = counts.get(host, {})
        check(c.get('failed') == 0 and c.get('ok', 0) > 0, 'broken: %s succeeds: %s' % (host, c))


def readme_section():
    with open(os.path.join(SOURCE, 'README.md')) as f:
        text = f.read()
    return text.split('\n## Many machines\n', 1)[1].split('\n## ', 1)[0]


# Stand-ins for dpkg -i and dpkg-query: the hosts are one machine, which
# the test does not change, so the package is installed into a folder of
# the test (PRASK_TEST_ROOT), whose bin folder is on the PATH.
DPKG_STANDIN = """#!/bin/sh
[ "$1" = -i ] || exit 2
dpkg-deb -x "$2" "$PRASK_TEST_ROOT" && dpkg-deb -f "$2" Version > "$PRASK_TEST_ROOT/version"
"""
DPKG_QUERY_STANDIN = """#!/bin/sh
[ "$*" = '-W -f=${Version} prask' ] || exit 2
cat "$PRASK_TEST_ROOT/version" 2>/dev/null
"""


def check_readme(fleet, deb):
    """The playbook of the README's section "Many machines", as printed, on
    hosts that have no prask yet, with the commands printed there."""
    section = readme_section()
    blocks = re.findall(r'```yaml\n(.*?)```', section, re.S)
    if not check(len(blocks) == 1, 'readme: one playbook in "Many machines"'):
        return
    commands = re.findall(r'^ansible-playbook -i hosts\.ini prask\.yml(.*?)(?:\s+#.*)?$', section, re.M)
    check([c.strip() for c in commands] == ['--check --diff', ''], 'readme: the two commands: %s' % commands)
    hosts = FLEET[:3]
    path = os.pathsep.join(p for p in fleet.env['PATH'].split(os.pathsep)
                           if p != os.path.dirname(fleet.prask))
    if shutil.which('prask', path=path):
        print('SKIP: prask is installed on this machine, so no host is without it; '
              'the README playbook is not run')
        return
    site = os.path.join(fleet.scratch, 'site')
    root = os.path.join(fleet.scratch, 'installed')
    standins = os.path.join(fleet.scratch, 'standins')
    for folder in (site, root, standins):
        os.makedirs(folder)
    shutil.copy(os.path.join(EXAMPLES, 'SETUP.CMD'), site)
    shutil.copy(deb, os.path.join(site, 'prask_2.00_amd64.deb'))
    write(os.path.join(site, 'prask.yml'), blocks[0].encode())
    for name, text in (('dpkg', DPKG_STANDIN), ('dpkg-query', DPKG_QUERY_STANDIN)):
        write(os.path.join(standins, name), text.encode())
        os.chmod(os.path.join(standins, name), 0o755)
    for host in hosts:
        shutil.rmtree(fleet.folder(host))
        fleet.fill(fleet.folder(host))
    env = dict(fleet.env, PRASK_TEST_ROOT=root, ANSIBLE_FORKS='1',
               PATH=os.pathsep.join([standins, os.path.join(root, 'usr', 'bin'), path]))
    # Each host's package and preview in its folder; the test is no root.
    args = ['ansible-playbook', '-i', fleet.inventory, '-l', ','.join(hosts),
            '-e', 'package={{ dir }}/prask_2.00_amd64.deb', '-e', 'preview_root={{ dir }}/preview',
            '-e', 'ansible_become=false', 'prask.yml']

    before = {h: snapshot(fleet.folder(h)) for h in hosts}
    rc, out = run(args + ['--check', '--diff'], env, cwd=site)
    check(rc == 0, 'readme: --check --diff runs on hosts without prask (status %d):\n%s' % (rc, out))
    check(not os.listdir(root), 'readme: the preview installs nothing')
    for host in hosts:
        win = os.path.join(fleet.folder(host), 'WIN.INI')
        check(snapshot(fleet.folder(host))['WIN.INI'] == before[host]['WIN.INI'], 'readme: %s the preview keeps WIN.INI' % host)
        check(('+++ b/%s' % win[1:]) in out and '+Owner=IT' in out, 'readme: %s the preview shows the diffs' % host)

    rc, out = run(args, env, cwd=site)
    check(rc == 0, 'readme: the playbook runs (status %d):\n%s' % (rc, out))
    check(os.path.exists(os.path.join(root, 'usr', 'bin', 'prask')), 'readme: the package is installed')
    counts = recap(out)
    for host in hosts:
        check(counts.get(host, {}).get('changed', 0) >= 2, 'readme: %s applies SETUP.CMD: %s' % (host, counts.get(host)))
        win = read(os.path.join(fleet.folder(host), 'WIN.INI'))
        check(b'Owner=IT' in win and b'ManagedBy=prask' in win, 'readme: %s WIN.INI changes' % host)
        check(any(BACKUP.match(name) for name in os.listdir(fleet.folder(host))), 'readme: %s keeps a backup' % host)
    ini_file_way = re.search(r'^TASK \[The same the ini_file way.*?\n(.*?)(?=^TASK|^PLAY RECAP)', out, re.M | re.S)
    for host in hosts:
        check(ini_file_way and re.search(r'^ok: \[%s\]' % host, ini_file_way.group(1), re.M),
              'readme: %s the ini_file way finds the key set' % host)
    after = {h: snapshot(fleet.folder(h)) for h in hosts}
    rc, out = run(args, env, cwd=site)
    counts = recap(out)
    for host in hosts:
        check(rc == 0 and counts.get(host, {}).get('changed') == 0,
              'readme: %s a second run reports no change: %s\n%s' % (host, counts.get(host), out))
        check(snapshot(fleet.folder(host)) == after[host], 'readme: %s a second run touches no file' % host)


def check_examples(fleet):
    """Every module's EXAMPLES, run on a folder of their own: their paths
    under /srv/win become that folder."""
    folder = os.path.join(fleet.scratch, 'srv-win')
    shutil.copytree(EXAMPLES, folder)
    subprocess.run([fleet.prask, '/!', '/c', 'MAIN.GRP', 'MAIN.GRI'], cwd=folder, check=True)
    for module in MODULES:
        name = 'prask.prask.' + module
        rc, out = run(['ansible-doc', '--json', name], fleet.env)
        text = json.loads(out)[name]['examples'].replace('/srv/win', folder)
        playbook = os.path.join(fleet.scratch, 'examples-%s.yml' % module)
        with open(playbook, 'w') as f:
            yaml.safe_dump([dict(hosts='all', gather_facts=False, environment=dict(USER='fred'),
                                 tasks=yaml.safe_load(text))], f)
        site = os.path.dirname(playbook)
        shutil.copy(os.path.join(EXAMPLES, 'SETUP.CMD'), site)
        rc, out = run(['ansible-playbook', '-i', fleet.inventory, '-l', FLEET[0], playbook], fleet.env, cwd=site)
        check(rc == 0 and recap(out).get(FLEET[0], {}).get('failed') == 0,
              'examples: the EXAMPLES of %s run (status %d):\n%s' % (name, rc, out))


def long_options_missing(prask, scratch):
    """The first of --check and --get that `prask` does not know, else None."""
    folder = os.path.join(scratch, 'probe')
    os.makedirs(folder)
    with open(os.path.join(folder, 'T.INI'), 'w') as f:
        f.write('[a]\nx=1\n')
    with open(os.path.join(folder, 'T.CMD'), 'w') as f:
        f.write('+[a]x=2\n')
    probes = (('--check', ['--check', 'T.INI', 'T.CMD'], 5, b'would change: T.INI\n'),
              ('--get', ['--get', 'T.INI', '[a]x'], 0, b'1\n'))
    for option, args, status, out in probes:
        done = subprocess.run([prask, '/!'] + args, cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        if b'Invalid Option <-> found' in done.stderr:
            return option
        check(done.returncode == status and done.stdout == out,
              'prask %s: status %d, output %r' % (' '.join(args), done.returncode, done.stdout))
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--collection', required=True)
    prask = parser.add_mutually_exclusive_group(required=True)
    prask.add_argument('--deb')
    prask.add_argument('--prask')
    parser.add_argument('--keep', action='store_true', help='keep the scratch folder')
    options = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix='prask-fleet-')
    try:
        bin_dir = os.path.join(scratch, 'bin')
        if options.deb:
            root = os.path.join(scratch, 'root')
            subprocess.run(['dpkg-deb', '-x', options.deb, root], check=True)
            bin_dir = os.path.join(root, 'usr', 'bin')
        else:
            os.makedirs(bin_dir)
            os.symlink(os.path.abspath(options.prask), os.path.join(bin_dir, 'prask'))
        env = dict(os.environ,
                   PATH=bin_dir + os.pathsep + os.environ.get('PATH', ''),
                   ANSIBLE_HOME=os.path.join(scratch, 'ansible'),
                   ANSIBLE_COLLECTIONS_PATH=os.path.join(scratch, 'collections'),
                   ANSIBLE_CONFIG=os.path.join(HERE, 'ansible.cfg'),
                   ANSIBLE_REMOTE_TMP=os.path.join(scratch, 'remote-tmp'),
                   ANSIBLE_LOCAL_TEMP=os.path.join(scratch, 'local-tmp'),
                   ANSIBLE_NOCOLOR='1')
        rc, out = run(['ansible-galaxy', 'collection', 'install', '-p', env['ANSIBLE_COLLECTIONS_PATH'],
                       options.collection], env)
        if not check(rc == 0, 'ansible-galaxy installs the collection:\n' + out):
            return 1
        check_docs(env)
        missing = long_options_missing(os.path.join(bin_dir, 'prask'), scratch)
        if missing:
            print('SKIP: %s does not know %s; the playbook runs are skipped' % (bin_dir + '/prask', missing))
            return 1 if failures else 0
        fleet = Fleet(scratch, os.path.join(bin_dir, 'prask'), env)
        fleet.make()
        fleet.fill(os.path.join(scratch, 'expected', 'fresh'))
        steps = [check_preview, check_first, check_second, check_errors, check_broken, check_examples]
        for step in steps:
            print('--- ' + step.__name__)
            sys.stdout.flush()
            step(fleet)
        print('--- check_readme')
        sys.stdout.flush()
        if options.deb:
            check_readme(fleet, options.deb)
        else:
            print('SKIP: the README playbook installs the package; it runs with --deb')
    finally:
        if options.keep:
            print('scratch folder kept: ' + scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print('%d check(s) failed' % len(failures))
        return 1
    print('the collection passed on %d hosts' % HOSTS)
    return 0


if __name__ == '__main__':
    sys.exit(main())
