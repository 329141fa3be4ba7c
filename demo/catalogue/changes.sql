-- Hand-written changelog entries; builds without one get an entry "- update to ..." from the
-- derivation.
INSERT INTO change (source, date, author, release, text) VALUES
('bash', '2024-04-01 10:00', 'Tilda Marrow', '5.2.15-1', '- update to 5.2.15
- bashrc: keep the history of every shell'),
('bash', '2026-12-09 08:00', 'Ben Quarry', '5.2.21-1', '- apply upstream patches 16 to 21
- drop the patch for the completion of variables, fixed upstream'),
('less', '2026-03-14 18:30', 'Sena Holt', '643-3', '- fix: lesspipe.sh ran a program named in a file name (security)'),
('less', '2025-11-02 09:00', 'Sena Holt', '643-2', '- lesspipe.sh: show xz and zstd compressed files'),
('openssl', '2025-02-11 19:00', 'Ivo Brandt', '3.1.5-2', '- fix a timing side channel in RSA decryption (security)'),
('openssl', '2026-10-08 14:00', 'Ivo Brandt', '3.3.2-1', '- update to 3.3.2
- system ciphers: TLS 1.0 and 1.1 are off by default'),
('vim', '2026-12-18 16:50', 'Ivo Brandt', '2:9.1.0800-1', '- update to patch level 800
- syntax files for spec files follow rpm 4.20'),
('htop', '2026-12-19 09:40', 'Sena Holt', '3.3.0-2', '- build for i586 only for now: the x86_64 build fails in the sensor code'),
('lighttpd', '2026-12-20 21:00', 'Ben Quarry', '1.4.76-1', '- new package
- run as the user lighttpd; logs in /var/log/lighttpd'),
('tmux', '2026-12-16 12:00', 'Tilda Marrow', '3.5-1', '- new package'),
('git', '2026-12-14 18:00', 'Tilda Marrow', '2.47.0-1', '- update to 2.47.0
- git-gui moved to its own package'),
('curl', '2026-12-05 08:00', 'Ivo Brandt', '8.10.1-1', '- update to 8.10.1
- fix a use-after-free in the handling of proxy headers (security)'),
('python3', '2026-11-02 10:00', 'Tilda Marrow', '3.12.7-1', '- update to 3.12.7
- the static library is no longer shipped'),
('rsync', '2025-01-16 11:00', 'Ben Quarry', '3.2.7-3', '- fix six vulnerabilities in the daemon (security)'),
('glibc', '2026-11-20 10:00', 'Ben Quarry', '2.40-2', '- nsswitch.conf: look up hosts in files before dns');
