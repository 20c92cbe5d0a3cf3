#!/usr/bin/env python3
"""The Ansible collection on a fleet of local hosts, with the real
ansible-playbook and the prask of the Debian package.

Each host of the inventory is this machine (connection local) with a folder
of its own holding copies of the examples. The runs, in order:

  preview   --check --diff: every host would change, the diffs are shown,
            no byte of any host folder changes;
  first     every host changes; the files are what prask itself makes of
            them; the get task returns the value the edit set;
  second    no host changes, no file is touched;
  broken    one more host whose WIN.INI is missing fails with prask's
            message, the others succeed;
  readme    the playbook of the README (without its install step);
plus ansible-doc of every module.

Usage: fleet_test.py --collection TARBALL (--deb FILE | --prask BINARY) [--keep]
Exit status 0 when every check holds, 1 otherwise.
"""

import argparse
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HOSTS = 20
MODULES = ('edit', 'get', 'icm')
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(SOURCE, 'examples')
HERE = os.path.dirname(os.path.abspath(__file__))
FLEET = ['host%02d' % n for n in range(1, HOSTS + 1)]
BROKEN = 'nowin'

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


def snapshot(folder):
    """Every file under `folder` with its content hash and modification time."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, 'rb') as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            files[os.path.relpath(path, folder)] = (digest, os.stat(path).st_mtime_ns)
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


class Fleet:
    def __init__(self, scratch, prask, env):
        self.scratch = scratch
        self.prask = prask
        self.env = env
        self.hosts_dir = os.path.join(scratch, 'hosts')
        self.results = os.path.join(scratch, 'results')
        self.inventory = os.path.join(scratch, 'inventory.ini')

    def folder(self, host):
        return os.path.join(self.hosts_dir, host)

    def make(self):
        """Writes the inventory and fills every host's folder."""
        os.makedirs(self.results)
        lines = ['[fleet]']
        lines += [self.host_line(h) for h in FLEET]
        lines += ['[broken]', self.host_line(BROKEN),
                  '[all:vars]', 'ansible_connection=local',
                  'ansible_python_interpreter=auto_silent']
        with open(self.inventory, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        for host in FLEET + [BROKEN]:
            self.fill(self.folder(host))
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
        subprocess.run([self.prask, '/!', '/c', 'MAIN.GRP', 'MAIN.GRI'], cwd=folder, check=True)

    def expected(self, host):
        """What prask itself makes of a fresh folder with the tasks' commands."""
        folder = os.path.join(self.scratch, 'expected', host)
        self.fill(folder)
        env = dict(self.env, USER='fred', PRASK_HOST=host, TEMP=folder)
        with open(os.path.join(folder, 'T.ICM'), 'w') as f:
            f.write('SYSTEM.INI USER.CMD\n/n NEW.INI USER.CMD\n')
        for args in (['/b', 'WIN.INI', 'FLEET.CMD'], ['/g', 'MAIN.GRP', 'MAIN.CMD'], ['/c', 'T.ICM']):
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


def check_preview(fleet):
    before = snapshot(fleet.hosts_dir)
    rc, out = fleet.playbook('fleet.yml', '--check', '--diff')
    check(rc == 0, 'the --check --diff run succeeds (status %d):\n%s' % (rc, out))
    check(snapshot(fleet.hosts_dir) == before, 'the --check --diff run changes no file')
    for host in FLEET:
        r = fleet.result(host)
        if not check(r is not None, 'preview: %s has results' % host):
            continue
        for task in ('edit', 'group', 'icm'):
            check(r[task]['changed'] and r[task]['msg'].startswith('would change: '),
                  'preview: %s %s would change: %s' % (host, task, r[task]))
        check(not r['get']['found'], 'preview: %s get does not see the previewed value' % host)
        win = os.path.join(fleet.folder(host), 'WIN.INI')
        # The diff as the user sees it: prask's headers, the added line.
        shown = re.search(r'^--- a/%s\r?\n\+\+\+ b/%s\r?\n(?:[-+ @\\].*\n)*?\+Host=%s\r?$'
                          % ((re.escape(win),) * 2 + (host,)), out, re.M)
        check(shown, 'preview: the diff of %s is shown' % win)
    for header, count in (('+++ b/' + fleet.hosts_dir + '/', 2 * HOSTS), ('+++ b/SYSTEM.INI', HOSTS),
                          ('--- /dev/null\n+++ b/NEW.INI', HOSTS)):
        check(out.count(header) == count, 'preview: %r is shown %d times, not %d' % (header, count, out.count(header)))


def check_first(fleet):
    # Ansible keeps its temporary folders, so that what the modules leave in
    # them shows: the command lines given in the tasks must be gone.
    rc, out = fleet.playbook('fleet.yml', env={'ANSIBLE_KEEP_REMOTE_FILES': '1'})
    check(rc == 0, 'the first run succeeds (status %d):\n%s' % (rc, out))
    kept = glob.glob(os.path.join(fleet.env['ANSIBLE_REMOTE_TMP'], '**', 'prask-*'), recursive=True)
    check(not kept, 'first: the private CMD and ICM files are removed: %s' % kept[:3])
    for host in FLEET:
        r = fleet.result(host)
        if not check(r is not None, 'first: %s has results' % host):
            continue
        for task in ('edit', 'group', 'icm'):
            check(r[task]['changed'] and r[task]['msg'].startswith('changed: ') and 'diff' not in r[task],
                  'first: %s %s changed: %s' % (host, task, r[task]))
        folder = fleet.folder(host)
        check(r['edit']['backup_file'] == os.path.join(folder, 'WIN.bak'),
              'first: %s names its backup: %s' % (host, r['edit'].get('backup_file')))
        check(r['icm']['files'] == ['SYSTEM.INI', 'NEW.INI'],
              'first: %s icm names the files it changed: %s' % (host, r['icm']['files']))
        check('Environment Variable not found :PRINTER' in r['icm']['messages'],
              'first: %s icm returns the warnings: %s' % (host, r['icm']['messages']))
        check(r['get'] == dict(r['get'], changed=False, found=True, value=host),
              'first: %s get returns the value: %s' % (host, r['get']))
        check(r['absent']['found'] is False and r['absent']['value'] is None,
              'first: %s get of a missing key: %s' % (host, r['absent']))
        expected = fleet.expected(host)
        for name in ('WIN.INI', 'WIN.bak', 'MAIN.GRP', 'SYSTEM.INI', 'NEW.INI'):
            with open(os.path.join(folder, name), 'rb') as got, \
                    open(os.path.join(expected, name), 'rb') as want:
                check(got.read() == want.read(), 'first: %s %s is what prask makes' % (host, name))
        left = set(os.listdir(folder)) - set(os.listdir(expected))
        check(not left, 'first: %s holds no other files: %s' % (host, sorted(left)))


def check_second(fleet):
    before = snapshot(fleet.hosts_dir)
    rc, out = fleet.playbook('fleet.yml', '--diff')
    check(rc == 0, 'the second run succeeds (status %d):\n%s' % (rc, out))
    check(snapshot(fleet.hosts_dir) == before, 'the second run touches no file')
    for host in FLEET:
        r = fleet.result(host)
        if check(r is not None, 'second: %s has results' % host):
            for task in ('edit', 'group', 'icm'):
                check(not r[task]['changed'] and r[task]['msg'] == 'OK' and 'diff' not in r[task],
                      'second: %s %s reports no change: %s' % (host, task, r[task]))
    check('+++ ' not in out, 'second: no diff is shown')


def check_broken(fleet):
    rc, out = fleet.playbook('fleet.yml', limit='all')
    check(rc == 2, 'a run with a failing host ends with status 2, not %d:\n%s' % (rc, out))
    counts = recap(out)
    check(counts.get(BROKEN, {}).get('failed') == 1, 'broken: %s fails: %s' % (BROKEN, counts.get(BROKEN)))
    failure = host_failure(out, BROKEN) or {}
    ini = os.path.join(fleet.folder(BROKEN), 'WIN.INI')
    backup = os.path.join(fleet.folder(BROKEN), 'WIN.bak')
    check(failure.get('msg') == 'INI file not found: %s\nRename file failed: %s\nProblem: No such file or directory'
          % (ini, backup),
          "broken: %s fails with prask's messages: %s" % (BROKEN, failure))
    check(failure.get('rc') == 3, 'broken: prask ended with status 3: %s' % failure.get('rc'))
    check(not os.path.exists(os.path.join(fleet.folder(BROKEN), 'WIN.INI')),
          'broken: no WIN.INI is made')
    for host in FLEET:
        c = counts.get(host, {})
        check(c.get('failed') == 0 and c.get('ok', 0) > 0, 'broken: %s succeeds: %s' % (host, c))


def readme_playbook():
    """The playbook of the README's section "Many machines"."""
    with open(os.path.join(SOURCE, 'README.md')) as f:
        text = f.read()
    section = text.split('\n## Many machines\n', 1)[1].split('\n## ', 1)[0]
    return re.search(r'```yaml\n(.*?)```', section, re.S).group(1)


def check_readme(fleet):
    site = os.path.join(fleet.scratch, 'site')
    os.makedirs(site)
    shutil.copy(os.path.join(EXAMPLES, 'SETUP.CMD'), site)
    with open(os.path.join(site, 'prask.yml'), 'w') as f:
        f.write(readme_playbook())
    args = ['ansible-playbook', '-i', fleet.inventory, '-l', 'fleet', '--skip-tags', 'install', 'prask.yml']
    before = {h: snapshot(fleet.folder(h))['WIN.INI'] for h in FLEET}
    rc, out = run(args, fleet.env, cwd=site)
    check(rc == 0, 'the README playbook runs (status %d):\n%s' % (rc, out))
    counts = recap(out)
    for host in FLEET:
        check(counts.get(host, {}).get('changed') == 2,
              'readme: %s previews and applies SETUP.CMD: %s' % (host, counts.get(host)))
        check(snapshot(fleet.folder(host))['WIN.INI'] != before[host], 'readme: %s WIN.INI changes' % host)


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
        for step in (check_preview, check_first, check_second, check_broken, check_readme):
            print('--- ' + step.__name__)
            sys.stdout.flush()
            step(fleet)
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
